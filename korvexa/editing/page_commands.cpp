// The Page menu's item commands: Add Item, Delete Item and Configure Item act
// on the page on show, whatever its kind: the selected table row, a slot that
// the gauge slot chooser names, or the Graph Configure dialog.
#include "korvexa/editing/page_commands.h"

#include <QAction>
#include <QMenu>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The grid in use must belong to the table page on show: otherwise the page's
// left grid when the last column of its selection is 1, else its right grid.
// None when no table page is on show.
std::optional<int> selectTableGrid(form1& f) {
    const std::optional<int> p = tablePageIndex(f.SSTab3->Tab());
    if (!p) return std::nullopt;
    if (f.MSndx != 2 * *p && f.MSndx != 2 * *p + 1)
        f.MSndx = TablePageView::of(f, *p)->grid(0)->ColSel() == 1 ? 2 * *p : 2 * *p + 1;
    return tableGridIndex(f.MSndx);
}

void tableAdd(form1& f) {
    listtarget = 8.0;
    const std::optional<int> g = selectTableGrid(f);
    if (!g) return;
    const int p = *g / 2;
    if (TablePageView::of(f, p)->placeholder() == setupPlaceholder())
        for (int k = 0; k < kPages; ++k) TablePageView::of(f, k)->setPlaceholder(QString());
    theForm8().ndx3 = *g;
    f.getrownum(int16_t(*g));
    kx::ui().popupMenu(f.mnuItemList);
}

void tableDelete(form1& f) {
    const std::optional<int> g = selectTableGrid(f);
    if (!g) return;
    kx::MSHFlexGrid* grid = tableGrid(f, *g);
    if (grid->RowSel() > 12 || grid->RowSel() < 0) grid->setRowSel(0);
    f.getrownum(int16_t(*g));
    theForm8().ndx3 = *g;
    const ItemRef item = *ItemRef::tableGrid(*g, tableGridRow(tablerow));
    if (!item.clearItem()) return;
    TablePageView::of(f, item.page())->clearRow(item.index());
    QString* cells = item.cells();
    for (int c = 0; c < 6; ++c) cells[c].clear();
}

}  // namespace

void gaugeChooserCommand(form1&, PageCommand command) {
    switch (command) {
        case PageCommand::Add: openGaugeChooser(GaugeRequest::Add); break;
        case PageCommand::Configure:
            // The Configure Item dialog then treats the chosen slot as a gauge
            // slot and stores nothing into a table row.
            callmode = CallMode::None;
            openGaugeChooser(GaugeRequest::Configure);
            break;
        case PageCommand::Delete: openGaugeChooser(GaugeRequest::Delete); break;
    }
}

void graphConfigureCommand(form1& f, PageCommand) {
    const int p = f.SSTab4->Tab();
    if (p < 0 || p >= kPages) return;
    // The dialog shows the graph page on show, filled from the page's model.
    Form5& d = theForm5();
    d.gndx = p;
    d.fillFrom(p);
    d.Show(1);
}

// While a recording holds the pages (after the Space that stops it, the
// Page menu is back while the log is written to the pass end), Add Item and
// Delete Item do nothing: they neither halt the live loop nor open a chooser,
// a list or a dialog in which nothing can be added or deleted.
void form1::mnuAddItem_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("32 - "), [this] {
        if (pagesHeld()) return;
        haltflag = true;
        switch (SSTab1->Tab()) {
            case 1: tableAdd(*this); break;
            case 2: gaugeChooserCommand(*this, PageCommand::Add); break;
            case 3:
                listtarget = 10.0;
                graphConfigureCommand(*this, PageCommand::Add);
                break;
            default: break;
        }
    });
}

void form1::mnuConfigItem_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("34 - "), [this] {
        haltflag = true;
        switch (SSTab1->Tab()) {
            case 1: mnuConfigureItem_Click(); break;
            case 2: gaugeChooserCommand(*this, PageCommand::Configure); break;
            case 3: graphConfigureCommand(*this, PageCommand::Configure); break;
            default: break;
        }
    });
}

void form1::mnuDeleteItems_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("39 - "), [this] {
        if (pagesHeld()) return;
        cfgchanged = true;
        switch (SSTab1->Tab()) {
            case 1: tableDelete(*this); break;
            case 2: gaugeChooserCommand(*this, PageCommand::Delete); break;
            case 3: graphConfigureCommand(*this, PageCommand::Delete); break;
            default: break;
        }
    });
}

}  // namespace korvexa
