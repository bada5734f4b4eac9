// The category item lists: each entry of the "Add Items" and "Select Item"
// submenus builds the item list of its category and opens the item dialog
// that listtarget names.
#include "korvexa/catalogue/item_lists.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {


// The mask is decimal text: "6" is binary 110, so bits 1 and 2 are set and bit 0 is not. The shift
// is done unsigned so that bit 31 of a negative mask reads correctly. The bit must lie in 0 to 31,
// which is why callers test for a negative category bit first. Text that is no number raises a
// VbError.
bool hasBit(const QString& mask, int bit) {
    const int32_t m = int32_t(kx::clng(kx::toDouble(mask)));
    return (uint32_t(m) >> bit) & 1u;
}

// A playback row's category: its mask text when it is a number (a row the
// control could not decode has none and belongs to no category).
bool playbackRowHasBit(const QString& mask, int bit) {
    try {
        return hasBit(mask, bit);
    } catch (const kx::VbError&) {
        return false;
    }
}

void noItems() {
    kx::ui().msgBox(QStringLiteral("No parameters in this category"), kx::vbOKOnly, QStringLiteral("No Items"));
}

}  // namespace

// The gauge and graph boxes come from callbacks that may be unset or may return null, and both
// cases are passed over. The table box comes first in either case.
std::vector<kx::ListBox*> itemListBoxes() {
    std::vector<kx::ListBox*> boxes{theForm8().TableItemEntry};
    const ItemDialogs& d = itemDialogs();
    for (const auto& box : {d.gaugeBox, d.graphBox})
        if (box)
            if (kx::ListBox* b = box()) boxes.push_back(b);
    return boxes;
}

void addItemListName(const QString& name) {
    for (kx::ListBox* box : itemListBoxes()) box->AddItem(name);
}

// Rebuilds the list in one pass over the catalogue, then opens a dialog. The boxes are emptied
// before it is known whether the category has any items, so an empty category leaves them empty.
// If listtarget matches no branch, or its dialog has no show callback, the list is still built but
// nothing opens.
void fillitemlist(const ItemCategory& category) {
    form1& f = theform1();
    std::vector<kx::ListBox*> boxes = itemListBoxes();
    // Cleared graph, gauge, table; filled table, gauge, graph.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) (*it)->Clear();
    f.newcnt = 0;
    int k = 0;
    const long long n = kx::saturate(pidcnt);
    for (long long i = 0; i < n; ++i) {
        const QString* row = nullptr;
        ItemSource::Kind kind = ItemSource::None;
        // While connected, a catalogue row with an empty name matches neither branch and is
        // skipped; playback rows are used only without a vehicle. The checked access through
        // kx::at covers the plain supportedarr[i] uses that follow.
        if (!kx::at(supportedarr, i)[2].isEmpty() && vehicleConnected()) {
            if (category.bit < 0 || hasBit(supportedarr[i][1], category.bit)) row = supportedarr[i];
            kind = ItemSource::Catalogue;
        } else if (!vehicleConnected()) {
            const QString* playback = kx::at(logpidarr, i);
            // A negative category bit takes every row without reading its mask, which is how an
            // undecoded playback row can still be listed.
            if (category.bit < 0 || playbackRowHasBit(playback[1], category.bit)) row = playback;
            kind = ItemSource::Playback;
        }
        if (!row) continue;
        // The list holds 251 rows; the rest of a longer category is left out.
        if (k >= kItemListRows) break;
        // Every box gets the same rows in the same order, so a row number in a box is also the
        // index into itemlistarr and itemlistsource.
        for (kx::ListBox* box : boxes) box->AddItem(row[2]);
        // Rows past the new count are not cleared: after a list of 40, one of 12 leaves the old
        // texts in rows 12 to 39, so newcnt marks where the current list ends. A filled row 0 also
        // tells the connect code that a list has been built.
        for (int c = 0; c < kRecordTexts; ++c) itemlistarr[k][c] = row[c];
        // Keeps the position in the source array, which differs from the list row once rows are
        // skipped: if catalogue row 7 is the first match, k is 0 and the stored index 7.
        itemlistsource[k] = ItemSource{kind, int(i)};
        ++k;
        f.newcnt += 1;
    }

    const QString caption = QLatin1String(category.dialogCaption);
    const ItemDialogs& d = itemDialogs();
    if (listtarget == 8.0) {
        // Returning here leaves haltflag as it was; it is set only when a dialog is about to be
        // shown.
        if (f.newcnt == 0) return noItems();
        Form8& dialog = theForm8();
        double grid = dialog.ndx3, t = 0, z = 0;
        f.getcheck(grid, t, z);
        haltflag = true;
        dialog.setWindowTitle(caption);
        dialog.Show();
    } else if (listtarget == 9.0 && d.showGauge) {
        if (f.newcnt == 0) return noItems();
        // Optional, unlike showGauge, which the branch condition has already checked.
        if (d.preselectGauge) d.preselectGauge();
        haltflag = true;
        d.showGauge(caption);
    } else if (listtarget == 10.0 && d.showGraph) {
        if (f.newcnt == 0) return noItems();
        haltflag = true;
        d.showGraph(caption);
    }
}

namespace {

// The entry is a row of kItemCategories, and that row's own errorCode labels a run-time error
// raised while its list is built.
void runEntry(int entry) {
    const ItemCategory& c = kItemCategories[entry];
    kx::trap(QLatin1String(c.errorCode), [&c] { fillitemlist(c); });
}

}  // namespace

// The numbers 0 to 10 in these handlers must follow the row order of kItemCategories, as must the
// entries array in connectCatalogueHandlers.
void form1::mnuAll_Click() { runEntry(0); }
void form1::mnuFuelSystem_Click() { runEntry(1); }
void form1::mnuOperateConds_Click() { runEntry(2); }
void form1::mnuIgnition_Click() { runEntry(3); }
void form1::mnuEmissions_Click() { runEntry(4); }
void form1::mnuAccessories_Click() { runEntry(5); }
void form1::mnuTransmission_Click() { runEntry(6); }
void form1::mnuDiagnostics_Click() { runEntry(7); }
void form1::mnuMisfire_Click() { runEntry(8); }
void form1::mnuPerformance_Click() { runEntry(9); }
void form1::mnuHydSystems_Click() { runEntry(10); }

void form1::connectCatalogueHandlers() {
    // Wraps a handler body in the scope and guard that every slot below needs. The slots copy it,
    // since it is a local that is gone by the time they run.
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    using Handler = void (form1::*)();
    const Handler entries[11] = {&form1::mnuAll_Click,         &form1::mnuFuelSystem_Click,
                                 &form1::mnuOperateConds_Click, &form1::mnuIgnition_Click,
                                 &form1::mnuEmissions_Click,   &form1::mnuAccessories_Click,
                                 &form1::mnuTransmission_Click, &form1::mnuDiagnostics_Click,
                                 &form1::mnuMisfire_Click,     &form1::mnuPerformance_Click,
                                 &form1::mnuHydSystems_Click};
    for (int i = 0; i < 11; ++i) {
        // Copied for each pass and captured by value, because the entries array does not outlive
        // this method.
        const Handler h = entries[i];
        // Each entry is an action of its own menu: looked up there, not in
        // the main window's thousands of controls.
        QAction* entry = mnuItemList->findChild<QAction*>(QLatin1String(kItemCategories[i].entry),
                                                          Qt::FindDirectChildrenOnly);
        // A lookup that finds no action gives null, and that menu item is then left unconnected
        // while its counterpart still works.
        QAction* twin = mnuSelectItem->findChild<QAction*>(QLatin1String(kItemCategories[i].twin),
                                                           Qt::FindDirectChildrenOnly);
        // The twin under "Select Item" runs its "Add Items" entry's handler.
        for (QAction* a : {entry, twin})
            if (a) connect(a, &QAction::triggered, this, [this, run, h] { run([this, h] { (this->*h)(); }); });
    }
    connect(mnuHelp2, &QAction::triggered, this, [this, run] { run([this] { mnuHelp2_Click(); }); });
    connect(mnuItemHelp, &QAction::triggered, this, [this, run] { run([this] { mnuItemHelp_Click(); }); });
    // The page number is captured by value for each button, though Command8_Click ignores it and
    // goes by the page on show.
    for (int p = 0; p < kPages; ++p)
        connect(Command8[p], &QPushButton::clicked, this, [this, run, p] { run([this, p] { Command8_Click(p); }); });
}

}  // namespace korvexa
