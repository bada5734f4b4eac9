// View of one table page over the main window's control arrays: its two grids
// (rows 0-12 left, 13-25 right), Setup and "?" buttons. Program logic reaches
// the table controls through this, never by index.
#pragma once

#include <QString>

#include <optional>
#include <vector>

class QPushButton;

namespace kx {
class MSHFlexGrid;
}

namespace korvexa {

class form1;

class TablePageView {
public:
    // Table page 0-4 of the main window; none out of range.
    static std::optional<TablePageView> of(int page);
    static std::optional<TablePageView> of(form1& f, int page);
    // Every table page, in page order.
    static std::vector<TablePageView> all(form1& f);

    int page() const { return page_; }
    // Grid side 0 (left, rows 0-12) or 1 (right, rows 13-25).
    kx::MSHFlexGrid* grid(int side) const;
    // The grid that shows page row 0-25.
    kx::MSHFlexGrid* gridOfRow(int row) const;
    QPushButton* setupButton() const;  // Command3
    QPushButton* helpButton() const;   // Command8

    // Name and value columns of page row 0-25 (rows out of range are ignored).
    // A value written is shown as current.
    void setRow(int row, const QString& name, const QString& value) const;
    // The row's value shown as current, or greyed as no longer current.
    void setValueCurrent(int row, bool current) const;
    void clearRow(int row) const;
    // Both columns of every row of both grids.
    void clear() const;
    // The page's placeholder cell (left grid, row 0, name column).
    QString placeholder() const;
    void setPlaceholder(const QString& text) const;

private:
    TablePageView(form1& f, int page) : f_(&f), page_(page) {}
    form1* f_;
    int page_;
};

// Table grid 0-9 (grid 2p and 2p+1 belong to page p); nullptr out of range.
kx::MSHFlexGrid* tableGrid(form1& f, int grid);

}  // namespace korvexa
