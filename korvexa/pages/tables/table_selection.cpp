// Selecting a table row: the grids' mouse, focus and cell events, the page's
// Setup button and getrownum. They keep the row cursor and the grid indices
// that the row commands, the item list and the item help act on, enable the
// commands that need an item in the row and open the row popup.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

int partner(int grid) { return grid % 2 == 0 ? grid + 1 : grid - 1; }

// When the page on show still holds the Setup placeholder, a press on the
// table takes it off every page: only the cells that hold it are emptied.
void clearSetupPlaceholders(form1& f, int page) {
    const std::optional<TablePageView> shown = TablePageView::of(f, page);
    if (!shown || shown->placeholder() != setupPlaceholder()) return;
    for (int p = 0; p < kPages; ++p) {
        const TablePageView v = *TablePageView::of(f, p);
        if (v.placeholder() == setupPlaceholder()) v.setPlaceholder(QString());
    }
}

// The name cell of the selected row of a grid; "" for a grid index outside 0-9.
QString selectedName(form1& f, double grid) {
    const std::optional<int> g = tableGridIndex(grid);
    return g ? tableGrid(f, *g)->TextMatrix(tableGridRow(tablerow), 0) : QString();
}

}  // namespace

void form1::getrownum(int16_t ndx) {
    kx::trap(QStringLiteral("105 - "), [this, ndx] {
        delay(0.1f);
        const std::optional<int> g = tableGridIndex(ndx);
        if (!g) return;
        const int row = tableGrid(*this, *g)->RowSel();
        if (row < 0 || row >= kGridRows) return;
        tablerow = row;
        tablerowused[row] = row;
        helpndx = ndx;
    });
}

void form1::MSHFlexGrid1_MouseDown(int Index, int16_t Button, int16_t, float, float Y) {
    kx::trap(QStringLiteral("106 - "), [=, this] {
        kx::MSHFlexGrid* grid = kx::element(MSHFlexGrid1, Index);
        clearSetupPlaceholders(*this, SSTab3->Tab());
        // A press below the last row selects nothing.
        const int r = grid->model().rowAtY(Y);
        if (r < 0 || r >= grid->Rows()) return;
        grid->setRow(r);
        grid->setRowSel(r);
        grid->setCol(0);
        grid->setColSel(1);
        grid->SetFocus();
        grid->setHighLight(1);
        MSHFlexGrid1[partner(Index)]->setHighLight(0);

        bool add = false, others = false;
        if ((lbllogname->text().isEmpty() && !vehicleConnected()) || pagesHeld()) {
        } else if (!grid->TextMatrix(r, 0).isEmpty()) {
            others = true;
        } else {
            add = true;
        }
        mnuItemList->menuAction()->setEnabled(add);
        kx::setEnabled({mnuDeleteItem, mnuConfigureItem, mnuHelp2}, others);
        kx::setVisible({mnuItemList->menuAction(), mnuDeleteItem, mnuConfigureItem, mnuHelp2}, true);

        if (Button != kx::vbRightButton) return;
        playstate = PlayState::Stopped;
        SelectedGrid = Index;
        helpndx = Index;
        listtarget = 8.0;
        theForm8().ndx3 = Index;
        getrownum(int16_t(Index));
        kx::ui().popupMenu(mnuChoose3);
    });
}

void form1::MSHFlexGrid1_Click(int Index) {
    kx::trap(QStringLiteral("104 - "), [=, this] {
        kx::MSHFlexGrid* grid = kx::element(MSHFlexGrid1, Index);
        listtarget = 8.0;
        callmode = CallMode::TableRow;
        theForm8().ndx3 = Index;
        getrownum(int16_t(Index));
        theForm8().tempnum = tablerow;
        const int p = Index / 2;
        const int row = tableGridRow(tablerow);
        const TablePageView page = *TablePageView::of(*this, p);
        if (!grid->TextMatrix(row, 0).isEmpty()) {
            mnuConfigItem->setEnabled(true);
            mnuDeleteItems->setEnabled(true);
            for (int k = 0; k < kPages; ++k) {
                const TablePageView other = *TablePageView::of(*this, k);
                if (k == p) continue;
                other.helpButton()->setVisible(false);
                other.setupButton()->setVisible(false);
            }
            page.helpButton()->setEnabled(true);
            page.setupButton()->setEnabled(true);
        } else {
            page.helpButton()->setEnabled(false);
        }
        // The row's alarm settings in the Configure Item dialog; a dialog on
        // show belongs to the item it was opened for and keeps its fields.
        form4& d = theform4();
        if (!kx::Visible(&d)) d.showAlarmTexts(*ItemRef::tableGrid(Index, row));
    });
}

void form1::MSHFlexGrid1_EnterCell(int Index) {
    kx::trap(QStringLiteral("55 - "), [=, this] {
        getrownum(int16_t(Index));
        MSndx = Index;
        theForm8().ndx3 = Index;
        helpndx = Index;
        SelectedGrid = Index;
        const QString name = selectedName(*this, MSndx);
        const bool item = !name.isEmpty() && !isPagePlaceholder(name);
        if (const std::optional<TablePageView> page = TablePageView::of(*this, SSTab3->Tab()))
            page->helpButton()->setEnabled(item);
        kx::setEnabled({mnuConfigItem, mnuDeleteItems, mnuItemHelp}, item);
    });
}

void form1::MSHFlexGrid1_GotFocus(int Index) {
    kx::trap(QStringLiteral("56 - "), [=, this] {
        kx::MSHFlexGrid* grid = kx::element(MSHFlexGrid1, Index);
        MSndx = Index;
        theForm8().ndx3 = Index;
        grid->setHighLight(1);
        grid->setFocusRect(1);
        grid->setHighLight(2);
        kx::MSHFlexGrid* other = MSHFlexGrid1[partner(Index)];
        other->setHighLight(0);
        other->setFocusRect(0);
        if (Index % 2 == 0) getrownum(int16_t(Index));
    });
}

void form1::Command3_Click(int Index) {
    const std::optional<int> t = tablePageIndex(SSTab3->Tab());
    Form8& list = theForm8();
    if (t && list.ndx3 != 2 * *t + 1) list.ndx3 = 2 * *t;
    form4& d = theform4();
    if (!kx::Visible(&d)) d.setWindowTitle(QStringLiteral("Configure Item - ") + selectedName(*this, MSndx));
    clearSetupPlaceholders(*this, Index);
    if (t) TablePageView::of(*this, *t)->setupButton()->setEnabled(true);
    listtarget = 8.0;
    // The entries as the row's last selection left them; while a recording
    // holds the pages (also after its stop, its log written to the pass end),
    // none adds or deletes.
    if (pagesHeld()) kx::setEnabled({mnuItemList->menuAction(), mnuDeleteItem}, false);
    kx::ui().popupMenu(mnuChoose3);
}

void form1::connectTableHandlers() {
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    for (int g = 0; g < kTableGrids; ++g) {
        kx::MSHFlexGrid* grid = MSHFlexGrid1[g];
        connect(grid, &kx::MSHFlexGrid::Click, this, [this, run, g] { run([this, g] { MSHFlexGrid1_Click(g); }); });
        connect(grid, &kx::MSHFlexGrid::EnterCell, this,
                [this, run, g] { run([this, g] { MSHFlexGrid1_EnterCell(g); }); });
        connect(grid, &kx::MSHFlexGrid::GotFocus, this,
                [this, run, g] { run([this, g] { MSHFlexGrid1_GotFocus(g); }); });
        connect(grid, &kx::MSHFlexGrid::MouseDown, this, [this, run, g](int b, int s, float x, float y) {
            run([=, this] { MSHFlexGrid1_MouseDown(g, int16_t(b), int16_t(s), x, y); });
        });
    }
    for (int p = 0; p < kPages; ++p)
        connect(Command3[p], &QPushButton::clicked, this, [this, run, p] { run([this, p] { Command3_Click(p); }); });
    connect(SSTab3, &kx::SSTab::Click, this, [this, run](int previous) { run([this, previous] { SSTab3_Click(previous); }); });
    connect(mnuConfigureItem, &QAction::triggered, this, [this, run] { run([this] { mnuConfigureItem_Click(); }); });
    connect(mnuDeleteItem, &QAction::triggered, this, [this, run] { run([this] { mnuDeleteItem_Click(); }); });
}

}  // namespace korvexa
