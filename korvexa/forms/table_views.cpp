/*
 * Presents two 13-row grids as one page of 26 rows. Callers use page rows; gridOfRow picks the
 * grid and the remainder by kGridRows gives the row inside it. Writing, greying and clearing all
 * follow this mapping, and row 17 lands in the right grid at row 4.
 */
#include "korvexa/forms/table_views.h"

#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/flexgrid.h"

namespace korvexa {

std::optional<TablePageView> TablePageView::of(int page) { return of(theform1(), page); }

std::optional<TablePageView> TablePageView::of(form1& f, int page) {
    if (page < 0 || page >= kPages) return std::nullopt;
    return TablePageView(f, page);
}

std::vector<TablePageView> TablePageView::all(form1& f) {
    std::vector<TablePageView> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(TablePageView(f, p));
    return pages;
}

// Grids lie in pairs by page, so page 3 has 6 and 7; a side other than 0 means the right one.
kx::MSHFlexGrid* TablePageView::grid(int side) const { return f_->MSHFlexGrid1[2 * page_ + (side == 0 ? 0 : 1)]; }

// Does not check the row; setRow and setValueCurrent do so before calling.
kx::MSHFlexGrid* TablePageView::gridOfRow(int row) const { return grid(row < kGridRows ? 0 : 1); }

QPushButton* TablePageView::setupButton() const { return f_->Command3[page_]; }
QPushButton* TablePageView::helpButton() const { return f_->Command8[page_]; }

void TablePageView::setRow(int row, const QString& name, const QString& value) const {
    if (row < 0 || row >= kTableRows) return;
    kx::MSHFlexGrid* g = gridOfRow(row);
    g->setTextMatrix(row % kGridRows, 0, name);
    g->setTextMatrix(row % kGridRows, 1, value);
    g->setCellDimmed(row % kGridRows, 1, false);
}

void TablePageView::setValueCurrent(int row, bool current) const {
    if (row < 0 || row >= kTableRows) return;
    gridOfRow(row)->setCellDimmed(row % kGridRows, 1, !current);
}

void TablePageView::clearRow(int row) const { setRow(row, QString(), QString()); }

// Goes through setRow, so it also removes greying and wipes the placeholder, which shares row 0's
// name cell.
void TablePageView::clear() const {
    for (int r = 0; r < kTableRows; ++r) clearRow(r);
}

QString TablePageView::placeholder() const { return grid(0)->TextMatrix(0, 0); }

// Writes the name cell alone; the value beside it keeps its text and greying.
void TablePageView::setPlaceholder(const QString& text) const { grid(0)->setTextMatrix(0, 0, text); }

kx::MSHFlexGrid* tableGrid(form1& f, int grid) {
    if (grid < 0 || grid >= kTableGrids) return nullptr;
    return f.MSHFlexGrid1[grid];
}

}  // namespace korvexa
