/*
 * Holds a grid of texts with a current cell and a selection, and draws and scrolls it as a Qt
 * widget. The model stores the data and checks indices; the widget's setters change the model
 * first, then realign the scroll bar where sizes or position matter, then repaint. Mouse presses
 * are turned into twips and mapped to a cell by the same pitch and column widths that painting
 * uses, so the three must change together. The first row on show is shared by the model and the
 * bar: the bar's handler writes it to the model, and updateScrollBar writes it back with the bar's
 * signals blocked.
 */
#include "platform/controls/flexgrid.h"

#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
constexpr int kGridSubscript = 381;
constexpr double kDefaultColWidth = 960;  // twips
constexpr double kDefaultRowHeight = 240;
}  // namespace

// ------------------------------------------------------------------ model

FlexGridModel::FlexGridModel(int rows, int cols) : rows_(0), cols_(0) {
    // Both setters read the other dimension, so rows_ and cols_ must already be 0 here. Negative
    // sizes become 0 instead of raising an error.
    setCols(std::max(0, cols));
    setRows(std::max(0, rows));
}

// Cells are stored row by row, at index row * cols_ + col. The new arrays are filled before any
// member changes, and new cells start empty and not dimmed.
void FlexGridModel::setRows(int rows) {
    if (rows < 0) raiseError(vbErrInvalidPropertyValue);
    std::vector<QString> texts(static_cast<std::size_t>(rows) * cols_);
    std::vector<char> dimmed(texts.size(), 0);
    const int keep = std::min(rows, rows_);
    for (int r = 0; r < keep; ++r)
        for (int c = 0; c < cols_; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols_ + c;
            texts[i] = texts_[i];
            dimmed[i] = dimmed_[i];
        }
    texts_ = std::move(texts);
    dimmed_ = std::move(dimmed);
    // New rows take the height of the last existing row: heights 240 and 300 grown to four rows
    // give 240, 300, 300, 300. A grid without rows starts from the default.
    rowHeight_.resize(static_cast<std::size_t>(rows), rowHeight_.empty() ? kDefaultRowHeight : rowHeight_.back());
    rows_ = rows;
    // Shrinking pulls the current row, the selection and the first row on show back inside. With
    // no rows left they all become 0, though no row 0 exists.
    row_ = std::clamp(row_, 0, std::max(0, rows - 1));
    rowSel_ = std::clamp(rowSel_, 0, std::max(0, rows - 1));
    topRow_ = std::clamp(topRow_, 0, std::max(0, rows - 1));
}

void FlexGridModel::setCols(int cols) {
    if (cols < 0) raiseError(vbErrInvalidPropertyValue);
    std::vector<QString> texts(static_cast<std::size_t>(rows_) * cols);
    std::vector<char> dimmed(texts.size(), 0);
    const int keep = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < keep; ++c) {
            // A cell's index depends on the column count, so each cell is moved using the old
            // count for reading and the new one for writing: going from 2 to 3 columns, cell (1,0)
            // moves from index 2 to 3. That is why cols_ is assigned only after the copy.
            texts[static_cast<std::size_t>(r) * cols + c] = texts_[static_cast<std::size_t>(r) * cols_ + c];
            dimmed[static_cast<std::size_t>(r) * cols + c] = dimmed_[static_cast<std::size_t>(r) * cols_ + c];
        }
    texts_ = std::move(texts);
    dimmed_ = std::move(dimmed);
    colAlign_.resize(static_cast<std::size_t>(cols), flexAlignGeneral);
    // Unlike new rows, new columns always get the default width, whatever their neighbours have.
    colWidth_.resize(static_cast<std::size_t>(cols), kDefaultColWidth);
    cols_ = cols;
    col_ = std::clamp(col_, 0, std::max(0, cols - 1));
    colSel_ = std::clamp(colSel_, 0, std::max(0, cols - 1));
}

// Needed before every cell access, because the flat index alone would not show a bad column: with
// 3 columns, (0,3) would land on cell (1,0).
void FlexGridModel::checkCell(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) raiseError(kGridSubscript);
}

QString FlexGridModel::TextMatrix(int row, int col) const {
    checkCell(row, col);
    return texts_[static_cast<std::size_t>(row) * cols_ + col];
}

void FlexGridModel::setTextMatrix(int row, int col, const QString& text) {
    checkCell(row, col);
    texts_[static_cast<std::size_t>(row) * cols_ + col] = text;
}

// Empties the fixed cells too, but leaves the dimmed flags, sizes and alignments as they are.
void FlexGridModel::clearTexts() { std::fill(texts_.begin(), texts_.end(), QString()); }

bool FlexGridModel::CellDimmed(int row, int col) const {
    checkCell(row, col);
    return dimmed_[static_cast<std::size_t>(row) * cols_ + col] != 0;
}

void FlexGridModel::setCellDimmed(int row, int col, bool dimmed) {
    checkCell(row, col);
    dimmed_[static_cast<std::size_t>(row) * cols_ + col] = dimmed ? 1 : 0;
}

// Leaves RowSel alone: moving Row from 0 to 3 while RowSel is 0 stretches the selection over rows
// 0 to 3. Callers who want a single cell must set RowSel and ColSel as well.
void FlexGridModel::setRow(int row) {
    if (row < 0 || row >= rows_) raiseError(kGridSubscript);
    row_ = row;
}
void FlexGridModel::setCol(int col) {
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    col_ = col;
}
void FlexGridModel::setRowSel(int row) {
    if (row < 0 || row >= rows_) raiseError(kGridSubscript);
    rowSel_ = row;
}
void FlexGridModel::setColSel(int col) {
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    colSel_ = col;
}
void FlexGridModel::setTopRow(int row) {
    // With no rows the upper bound is not tested, so that updateScrollBar can still put the first
    // row back to 0 in an empty grid.
    if (row < 0 || (rows_ > 0 && row >= rows_)) raiseError(kGridSubscript);
    topRow_ = row;
}

int FlexGridModel::ColAlignment(int col) const {
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    return colAlign_[static_cast<std::size_t>(col)];
}

void FlexGridModel::setColAlignment(int col, int alignment) {
    if (alignment < 0 || alignment > 9) raiseError(vbErrInvalidPropertyValue);
    if (col == -1) {
        // Applies to the columns that exist now; ones added later start with the general
        // alignment.
        std::fill(colAlign_.begin(), colAlign_.end(), alignment);
        return;
    }
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    colAlign_[static_cast<std::size_t>(col)] = alignment;
}

double FlexGridModel::ColWidth(int col) const {
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    return colWidth_[static_cast<std::size_t>(col)];
}

void FlexGridModel::setColWidth(int col, double twips) {
    if (twips < -1) raiseError(vbErrInvalidPropertyValue);
    // The default replaces the -1 before storing, so ColWidth reads back 960. Width 0 is kept as
    // it is and hides the column.
    if (twips < 0) twips = kDefaultColWidth;  // -1: the default width
    if (col == -1) {
        std::fill(colWidth_.begin(), colWidth_.end(), twips);
        return;
    }
    if (col < 0 || col >= cols_) raiseError(kGridSubscript);
    colWidth_[static_cast<std::size_t>(col)] = twips;
}

double FlexGridModel::RowHeight(int row) const {
    if (row < 0 || row >= rows_) {
        // CellHeight asks for row 0 even when the grid is empty, and the pitch needs a number
        // then, not an error.
        if (rows_ == 0) return kDefaultRowHeight;
        raiseError(kGridSubscript);
    }
    return rowHeight_[static_cast<std::size_t>(row)];
}

// A height is stored for each row, but drawing and hit testing use only the current row's, for all
// rows. Another row's height takes effect when that row becomes current.
void FlexGridModel::setRowHeight(int row, double twips) {
    if (twips < -1) raiseError(vbErrInvalidPropertyValue);
    if (twips < 0) twips = kDefaultRowHeight;
    if (row == -1) {
        std::fill(rowHeight_.begin(), rowHeight_.end(), twips);
        return;
    }
    if (row < 0 || row >= rows_) raiseError(kGridSubscript);
    rowHeight_[static_cast<std::size_t>(row)] = twips;
}

int FlexGridModel::rowAtY(double y) const {
    if (y < 0) return -1;
    // The program's rule: one pitch of the current cell's height plus 14
    // times the line width; the grid draws its rows with this pitch.
    const double pitch = CellHeight() + 14 * GridLineWidth;
    // Happens when the current row's height and the line width are both 0; the division below
    // needs a positive pitch.
    if (pitch <= 0) return 0;
    // Counts from the top of the view, not from row 0 of the grid. With the defaults the pitch is
    // 240 + 14 = 254, so y = 600 gives row 2.
    return static_cast<int>(saturate(std::floor(y / pitch)));
}

int FlexGridModel::colAtX(double x) const {
    if (x < 0) return -1;
    double left = 0;
    for (int c = 0; c < cols_; ++c) {
        const double w = colWidth_[static_cast<std::size_t>(c)];
        if (w <= 0) continue;  // a column of width 0 is hidden
        left += w + 14 * GridLineWidth;
        // A column's right edge belongs to the next one: with default widths each column takes 974
        // twips, so x = 973 is column 0 and x = 974 is column 1.
        if (x < left) return c;
    }
    return -1;
}

// ------------------------------------------------------------------ widget

MSHFlexGrid::MSHFlexGrid(QWidget* parent, int rows, int cols)
    : QWidget(parent), model_(rows, cols), vbar_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // The bar scrolls the rows; the keyboard focus stays with the grid.
    vbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->hide();
    // Runs when the user moves the bar. It writes to the model directly, as the bar already stands
    // at the right value and needs no realigning.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int top) {
        model_.setTopRow(std::clamp(top, 0, std::max(0, model_.Rows() - 1)));
        update();
    });
    updateScrollBar();
}

// The model goes first: if it raises an error, bar and picture stay unchanged, and updateScrollBar
// must see the new row count. The other setters follow the same order.
void MSHFlexGrid::setRows(int rows) {
    model_.setRows(rows);
    updateScrollBar();
    update();
}
void MSHFlexGrid::setCols(int cols) {
    model_.setCols(cols);
    updateScrollBar();  // the bar stands after the last column
    update();
}
void MSHFlexGrid::setTextMatrix(int row, int col, const QString& text) {
    model_.setTextMatrix(row, col, text);
    update();
}
void MSHFlexGrid::setCellDimmed(int row, int col, bool dimmed) {
    if (model_.CellDimmed(row, col) == dimmed) return;
    model_.setCellDimmed(row, col, dimmed);
    update();
}
void MSHFlexGrid::setRow(int row) {
    model_.setRow(row);
    updateScrollBar();  // the pitch is the current row's
    update();
}
void MSHFlexGrid::setCol(int col) { model_.setCol(col); update(); }
void MSHFlexGrid::setRowSel(int row) { model_.setRowSel(row); update(); }
void MSHFlexGrid::setColSel(int col) { model_.setColSel(col); update(); }
void MSHFlexGrid::setTopRow(int row) {
    model_.setTopRow(row);
    // Pulls the row back if it would leave space below the last one: with 20 rows and 12 visible,
    // setting 15 ends up at 8.
    updateScrollBar();
    update();
}
void MSHFlexGrid::setScrollBars(int bars) {
    if (bars != flexScrollBarNone && bars != flexScrollBarVertical) raiseError(vbErrInvalidPropertyValue);
    scrollBars_ = bars;
    updateScrollBar();
    update();
}

int MSHFlexGrid::columnsRight() const {
    // The sum of the columns as paintEvent lays them out, lines included;
    // a column of width 0 is hidden with its lines.
    double right = 0;
    for (int c = 0; c < model_.Cols(); ++c)
        if (model_.ColWidth(c) > 0) right += model_.ColWidth(c) + 14.0 * model_.GridLineWidth;
    // The sum is converted once, as paintEvent does with its running edges; rounding each column
    // separately could put the bar beside the drawn edge.
    return twipsToPixels(right);
}

int MSHFlexGrid::visibleRows() const {
    const double pitch = model_.CellHeight() + 14.0 * model_.GridLineWidth;
    // Rows without any height all fit, so no bar is needed.
    if (pitch <= 0) return model_.Rows();
    // A row cut off at the bottom does not count: 3000 twips at a pitch of 254 show 11 whole rows.
    return static_cast<int>(std::floor(pixelsToTwips(height()) / pitch));
}

// Must run after any change to the row count, the pitch, the column widths or the grid's size. It
// also limits the first row on show when no bar is wanted.
void MSHFlexGrid::updateScrollBar() {
    const int rows = model_.Rows();
    // At least 1, so that a grid too low for a single row can still scroll to its last row but not
    // past it.
    const int shown = std::max(1, visibleRows());
    // Scrolled down at most so far that the last row stands at the bottom.
    const int last = std::max(0, rows - shown);
    if (model_.TopRow() > last) model_.setTopRow(last);
    // Setting the range or value would otherwise emit valueChanged and run the scroll handler in
    // the middle of this update.
    const QSignalBlocker block(vbar_);
    // The range comes before the value, because the bar cuts a value to the range it has at that
    // moment.
    vbar_->setRange(0, last);
    vbar_->setPageStep(shown);
    vbar_->setSingleStep(1);
    vbar_->setValue(model_.TopRow());
    // Against the last column, as the grid draws it; columns that pass the
    // control's width leave the bar at its right edge, over their ends.
    const int w = vbar_->sizeHint().width();
    vbar_->setGeometry(std::min(columnsRight(), width() - w), 0, w, height());
    vbar_->setVisible((scrollBars_ & flexScrollBarVertical) != 0 && rows > visibleRows());
}
void MSHFlexGrid::setColAlignment(int col, int alignment) {
    model_.setColAlignment(col, alignment);
    update();
}
void MSHFlexGrid::setColWidth(int col, double twips) {
    model_.setColWidth(col, twips);
    updateScrollBar();  // the bar stands after the last column
    update();
}
void MSHFlexGrid::setRowHeight(int row, double twips) {
    model_.setRowHeight(row, twips);
    updateScrollBar();
    update();
}
// The line width counts in both the row pitch and the column widths, so the bar's range and its
// place can both change. Writing the model's field directly skips that and the repaint.
void MSHFlexGrid::setGridLineWidth(int w) {
    if (w < 0) raiseError(vbErrInvalidPropertyValue);
    model_.GridLineWidth = w;
    updateScrollBar();
    update();
}
void MSHFlexGrid::setHighLight(int h) { model_.HighLight = h; update(); }
void MSHFlexGrid::setFocusRect(int f) { model_.FocusRect = f; update(); }

void MSHFlexGrid::setFontName(const QString& name) {
    QFont f = font();
    f.setFamily(name);
    setFont(f);
}
void MSHFlexGrid::setFontSize(double points) {
    if (points <= 0) raiseError(vbErrInvalidPropertyValue);
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void MSHFlexGrid::setTabStop(bool on) {
    // A control without a tab stop still takes the focus on a click.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void MSHFlexGrid::raiseGotFocus() {
    if (hasFocus_) return;
    // Set before the signal, so a handler that calls SetFocus does not raise GotFocus a second
    // time.
    hasFocus_ = true;
    update();
    emit GotFocus();
}

void MSHFlexGrid::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // Qt may deliver no focus event, for instance while the window is inactive, so the event is
    // raised here as well; if focusInEvent already did it, this does nothing.
    raiseGotFocus();
}

void MSHFlexGrid::press(int button, int shift, double x, double y) {
    inPress_ = true;
    // Clears the flag on every way out, even when a handler of one of the signals throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inPress_};
    // May call focusInEvent at once; inPress_ holds GotFocus back there so that it comes after
    // Click and EnterCell.
    setFocus(Qt::MouseFocusReason);
    if (button == vbLeftButton) {
        // The row drawn under the point: counted from the first row on show.
        const int under = model_.rowAtY(y);
        // Added as long long because a point far below the grid can give a row near the limit of
        // int. With TopRow 5 and the third row from the top pressed, under is 2 and r is 7.
        const long long r = under < 0 ? -1 : static_cast<long long>(model_.TopRow()) + under;
        const int c = model_.colAtX(x);
        const bool onCell = r >= 0 && r < model_.Rows() && c >= 0 && c < model_.Cols();
        bool changed = false;
        // A press on a fixed cell or outside the cells leaves the current cell and the selection
        // alone, yet Click is still raised.
        if (onCell && r >= model_.FixedRows && c >= model_.FixedCols) {
            const int row = static_cast<int>(r);
            // Compared before the setters overwrite the old position, and kept in a local so that
            // a Click handler moving the cell does not affect EnterCell.
            changed = row != model_.Row() || c != model_.Col();
            model_.setRow(row);
            model_.setCol(c);
            model_.setRowSel(row);
            model_.setColSel(c);
            update();
        }
        emit Click();
        if (changed) emit EnterCell();
    }
    raiseGotFocus();
    emit MouseDown(button, shift, static_cast<float>(x), static_cast<float>(y));
}

void MSHFlexGrid::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    press(vbButton(event->button()), vbShift(event->modifiers()), pixelsToTwips(pos.x()),
          pixelsToTwips(pos.y()));
    event->accept();
}

void MSHFlexGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A press raises GotFocus itself, in its place among the events.
    if (!inPress_) raiseGotFocus();
}

void MSHFlexGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // From here on the next focus or press raises GotFocus again. The repaint removes the focus
    // rectangle and, in mode 2, the highlight.
    hasFocus_ = false;
    update();
}

void MSHFlexGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height decides how many rows fit, the width where the bar may stand.
    updateScrollBar();
}

void MSHFlexGrid::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the rows when the bar is there; otherwise the
    // parent has it.
    if (!vbar_->isHidden()) QCoreApplication::sendEvent(vbar_, event);
    else QWidget::wheelEvent(event);
}

void MSHFlexGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The columns keep their widths; the bar, when shown, stands after the
    // last column or covers the ends of columns wider than the grid, and
    // nothing is drawn under it.
    if (!vbar_->isHidden()) p.setClipRect(0, 0, vbar_->x(), height());
    const double line = 14.0 * model_.GridLineWidth;
    const int rowLo = std::min(model_.Row(), model_.RowSel());
    const int rowHi = std::max(model_.Row(), model_.RowSel());
    const int colLo = std::min(model_.Col(), model_.ColSel());
    const int colHi = std::max(model_.Col(), model_.ColSel());
    // Values other than 1 and 2 mean no highlight; setHighLight does not check its argument.
    const bool highlight =
        model_.HighLight == 1 || (model_.HighLight == 2 && hasFocus_);
    double top = 0;
    // Rows share the pitch of the rule that maps a point to a row.
    const double pitch = model_.CellHeight() + line;
    // Drawing starts at the first row on show for fixed rows too, so they scroll away with the
    // rest.
    for (int r = model_.TopRow(); r < model_.Rows(); ++r, top += pitch) {
        const int y0 = twipsToPixels(top);
        if (y0 > height()) break;
        const int y1 = twipsToPixels(top + pitch);
        double left = 0;
        for (int c = 0; c < model_.Cols(); ++c) {
            if (model_.ColWidth(c) <= 0) continue;  // hidden, with its lines
            const double w = model_.ColWidth(c) + line;
            // The width is the difference of two rounded edges, not a rounded width, so
            // neighbouring cells meet without gaps or overlaps.
            const QRect cell(twipsToPixels(left), y0, twipsToPixels(left + w) - twipsToPixels(left),
                             y1 - y0);
            left += w;
            const bool fixed = r < model_.FixedRows || c < model_.FixedCols;
            // The current cell is left out of the highlight. After a plain click the selection is
            // that one cell, so nothing is highlighted and only the focus rectangle marks it.
            const bool selected = highlight && !fixed && r >= rowLo && r <= rowHi && c >= colLo &&
                                  c <= colHi && !(r == model_.Row() && c == model_.Col());
            if (fixed) p.fillRect(cell, palette().button());
            else if (selected) p.fillRect(cell, palette().highlight());
            else p.fillRect(cell, palette().base());
            if (model_.GridLineWidth > 0) {
                p.setPen(palette().color(QPalette::Mid));
                // drawRect covers one pixel more than the rectangle's size to the right and below;
                // the adjustment keeps the line inside the cell. The line is drawn the same
                // whatever GridLineWidth is, which only widens the cells.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            if (model_.FocusRect && hasFocus_ && r == model_.Row() && c == model_.Col()) {
                QPen pen(palette().color(QPalette::WindowText));
                pen.setStyle(Qt::DotLine);
                p.setPen(pen);
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            int align = model_.ColAlignment(c);
            Qt::Alignment a = Qt::AlignVCenter;
            // General has to be replaced before the decoding below, which works for 0 to 8 only;
            // the text goes left and centred vertically.
            if (align == flexAlignGeneral) align = flexAlignLeftCenter;
            if (align <= 2) a = Qt::AlignLeft;
            else if (align <= 5) a = Qt::AlignHCenter;
            else a = Qt::AlignRight;
            // The alignments come in threes: the group gives the horizontal side, the remainder
            // the vertical one. For example, 7 is above 5, so right, and 7 % 3 = 1, so centred
            // vertically.
            switch (align % 3) {
            case 0: a |= Qt::AlignTop; break;
            case 1: a |= Qt::AlignVCenter; break;
            default: a |= Qt::AlignBottom; break;
            }
            QColor ink = selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
            const bool dimmed = model_.CellDimmed(r, c);
            if (dimmed && !selected) {
                // Half way to the cell's background, but still easy to read.
                const QColor back = palette().color(QPalette::Base);
                // Five parts ink to four parts background: black on white gives 255 * 4 / 9 = 113
                // in each channel, a middle grey.
                ink = QColor((ink.red() * 5 + back.red() * 4) / 9, (ink.green() * 5 + back.green() * 4) / 9,
                             (ink.blue() * 5 + back.blue() * 4) / 9);
            }
            // Slanted as well, which also tells on a highlighted cell.
            QFont face = font();
            face.setItalic(dimmed);
            p.setFont(face);
            p.setPen(ink);
            p.drawText(cell.adjusted(3, 0, -3, 0), static_cast<int>(a),
                       model_.TextMatrix(r, c));
        }
    }
}

}  // namespace kx
