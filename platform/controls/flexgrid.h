// The flex grid: a text matrix with fixed rows/columns, a current cell and a
// selection, column alignments and widths, row heights, the first row on
// show (TopRow), an optional vertical scroll bar, and the events Click,
// EnterCell, GotFocus and MouseDown.
//
// One left click on a cell: the grid makes the cell current and selects it,
// then raises Click, EnterCell (when the current cell changed), GotFocus
// (when the grid did not have the focus) and MouseDown, in that order.
// A right press raises GotFocus (when needed) and MouseDown only; it moves
// nothing. Setting Row/Col from code raises no event.
//
// Sizes are twips. The row under a point follows the rule the program uses:
// row = int(Y / (CellHeight + 14 * GridLineWidth)), measured from the top
// (the grid draws its rows with that pitch); a grid scrolled down shows row
// TopRow at the top, and a press picks the row drawn under it.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class QScrollBar;

namespace kx {

// Column alignments.
enum : int {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
};

// Scroll bars: none, or a vertical one that the grid shows while its rows
// pass its height (a horizontal bar is not offered).
enum : int {
    flexScrollBarNone = 0,
    flexScrollBarVertical = 2,
};

// Dispatch identifiers of the members the program addresses by number.
enum : int {
    DISPID_FLEX_Row = 10,
    DISPID_FLEX_Col = 11,
    DISPID_FLEX_RowSel = 12,
    DISPID_FLEX_ColSel = 13,
    DISPID_FLEX_FocusRect = 23,
    DISPID_FLEX_HighLight = 24,
    DISPID_FLEX_CellHeight = 32,
    DISPID_FLEX_ColAlignment = 56,
    DISPID_FLEX_ColWidth = 57,
    DISPID_FLEX_RowHeight = 58,
    DISPID_FLEX_TextMatrix = 65,
    DISPID_FLEX_GridLineWidth = 89,
};

// The plain model. Indices outside the grid throw error 381 ("Subscript out
// of range" as the grid reports it) as VbError.
class FlexGridModel {
public:
    FlexGridModel(int rows = 2, int cols = 2);

    int Rows() const { return rows_; }
    void setRows(int rows);   // keeps the texts of the rows that remain
    int Cols() const { return cols_; }
    void setCols(int cols);
    int FixedRows = 0;
    int FixedCols = 0;

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void clearTexts();
    // A cell whose text is drawn dimmed (a value that is no longer current);
    // no cell is, until set. Kept apart from the text.
    bool CellDimmed(int row, int col) const;
    void setCellDimmed(int row, int col, bool dimmed);

    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    // The first row on show; 0 until the grid is scrolled.
    int TopRow() const { return topRow_; }
    void setTopRow(int row);

    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);  // -1 = every column
    double ColWidth(int col) const;                // twips
    void setColWidth(int col, double twips);       // -1 = every column
    double RowHeight(int row) const;               // twips
    void setRowHeight(int row, double twips);      // -1 = every row

    // CellHeight: the height of the current row, twips.
    double CellHeight() const { return RowHeight(row_); }
    int GridLineWidth = 1;
    int FocusRect = 1;   // 0 none, 1 light, 2 heavy
    int HighLight = 1;   // 0 never, 1 always, 2 only with the focus

    // Row under a point Y (twips from the top), by the program's rule; may be
    // at or past Rows() (the caller checks).
    int rowAtY(double y) const;
    // Column under a point X (twips from the left), -1 past the last column.
    int colAtX(double x) const;

private:
    void checkCell(int row, int col) const;
    int rows_;
    int cols_;
    std::vector<QString> texts_;
    std::vector<char> dimmed_;
    std::vector<int> colAlign_;
    std::vector<double> colWidth_;
    std::vector<double> rowHeight_;
    int row_ = 0;
    int col_ = 0;
    int rowSel_ = 0;
    int colSel_ = 0;
    int topRow_ = 0;
};

class MSHFlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit MSHFlexGrid(QWidget* parent = nullptr, int rows = 2, int cols = 2);

    FlexGridModel& model() { return model_; }
    const FlexGridModel& model() const { return model_; }

    // Named members (forward to the model and repaint).
    int Rows() const { return model_.Rows(); }
    void setRows(int rows);
    int Cols() const { return model_.Cols(); }
    void setCols(int cols);
    QString TextMatrix(int row, int col) const { return model_.TextMatrix(row, col); }
    void setTextMatrix(int row, int col, const QString& text);
    bool CellDimmed(int row, int col) const { return model_.CellDimmed(row, col); }
    void setCellDimmed(int row, int col, bool dimmed);
    int Row() const { return model_.Row(); }
    void setRow(int row);
    int Col() const { return model_.Col(); }
    void setCol(int col);
    int RowSel() const { return model_.RowSel(); }
    void setRowSel(int row);
    int ColSel() const { return model_.ColSel(); }
    void setColSel(int col);
    // The first row on show. Set from code it is kept within the rows the
    // grid can scroll to (the last row at the bottom of the grid).
    int TopRow() const { return model_.TopRow(); }
    void setTopRow(int row);
    // flexScrollBarNone (the default) or flexScrollBarVertical.
    int ScrollBars() const { return scrollBars_; }
    void setScrollBars(int bars);
    // The vertical bar: shown while ScrollBars asks for it and the rows pass
    // the grid's height; it scrolls the grid by rows. It stands against the
    // last column, or at the right edge when the columns are wider than that.
    QScrollBar* verticalScrollBar() const { return vbar_; }
    // Whole rows the grid's height shows at once.
    int visibleRows() const;
    int ColAlignment(int col) const { return model_.ColAlignment(col); }
    void setColAlignment(int col, int alignment);
    double ColWidth(int col) const { return model_.ColWidth(col); }
    void setColWidth(int col, double twips);
    double RowHeight(int row) const { return model_.RowHeight(row); }
    void setRowHeight(int row, double twips);
    double CellHeight() const { return model_.CellHeight(); }
    int GridLineWidth() const { return model_.GridLineWidth; }
    void setGridLineWidth(int w);
    int HighLight() const { return model_.HighLight; }
    void setHighLight(int h);
    int FocusRect() const { return model_.FocusRect; }
    void setFocusRect(int f);

    // Font of the whole grid (Font.Name, Font.Size).
    void setFontName(const QString& name);
    void setFontSize(double points);

    bool TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
    void setTabStop(bool on);
    int TabIndex = 0;
    // SetFocus: gives the grid the keyboard focus (raises GotFocus when it did
    // not have it).
    void SetFocus();

    // Simulates a mouse press at X, Y twips (what a real press does).
    void press(int button, int shift, double x, double y);

signals:
    void Click();
    void EnterCell();
    void GotFocus();
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void raiseGotFocus();
    // The bar's range and visibility after a change of rows, heights or size;
    // TopRow kept within what the grid can scroll to.
    void updateScrollBar();
    // Where the last column ends, pixels from the left edge.
    int columnsRight() const;
    FlexGridModel model_;
    QScrollBar* vbar_;
    int scrollBars_ = flexScrollBarNone;
    bool hasFocus_ = false;
    bool inPress_ = false;
};

}  // namespace kx
