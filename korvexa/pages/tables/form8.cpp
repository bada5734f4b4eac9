#include "korvexa/forms/form8.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/list_dialog.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {


int partner(int grid) { return grid % 2 == 0 ? grid + 1 : grid - 1; }

QString nameCell(form1& f, int grid, int row) { return tableGrid(f, grid)->TextMatrix(row, 0); }

using kx::dialogFont;

// The code a placement of the entry writes: in playback the code of its own
// log column, otherwise its item-list row's.
QString entryCode(int entry) {
    if (!vehicleConnected())
        if (const std::optional<int> c = entryLogColumn(entry)) return logdata(*c, 0);
    return itemlistarr[entry][0];
}

}  // namespace

Form8::Form8() {
    const kx::ListDialogControls c = kx::makeListDialog(this, {.name = QStringLiteral("Form8"),
                                                               .caption = QStringLiteral("Item List"),
                                                               .width = 4890,
                                                               .height = 5355,
                                                               .heading = QStringLiteral("Select To Add Or Remove"),
                                                               .headingFont = dialogFont(9.75, true),
                                                               .headingBox = {720, 240, 3375, 375},
                                                               .listName = QStringLiteral("TableItemEntry"),
                                                               .listBox = {120, 600, 4635, 3885},
                                                               .okFont = dialogFont(9.75),
                                                               .okBox = {1920, 4800, 855, 375},
                                                               .cancelBox = {3960, 4920, 855, 375}});
    Label1 = c.heading;
    TableItemEntry = c.list;
    OK = c.ok;
    Cancel = c.cancel;

    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    connect(TableItemEntry, &kx::ListBox::KeyUp, this, [this, run](int& code, int shift) {
        run([this, &code, shift] {
            int s = shift;
            TableItemEntry_KeyUp(code, s);
        });
    });
    connect(TableItemEntry, &kx::ListBox::MouseUp, this, [this, run](int b, int s, float x, float y) {
        run([=, this] { TableItemEntry_MouseUp(b, s, x, y); });
    });
    connect(OK, &QPushButton::clicked, this, [this, run] { run([this] { OK_Click(); }); });
    connect(Cancel, &QPushButton::clicked, this, [this, run] { run([this] { Cancel_Click(); }); });
}

Form8& theForm8() { return kx::formInstance<Form8>(); }

void Form8::TableItemEntry_KeyUp(int& KeyCode, int&) {
    kx::trap(
        QStringLiteral("8 - 3 - "),
        [this, &KeyCode] {
            if (KeyCode == kx::vbKeySpace) {
                dostuff();
            } else if (KeyCode == kx::vbKeyF1) {
                const int i = int(kx::subscript(kx::saturate(indx), 0, kItemListRows - 1));
                showitemhelp(itemlistarr[i][0], TableItemEntry->List(i));
            }
        },
        kx::ErrorText::NumberOnly);
}

void Form8::TableItemEntry_MouseUp(int Button, int, float, float) {
    kx::trap(
        QStringLiteral("8 - 4 - "),
        [this, Button] {
            if (Button == kx::vbLeftButton) dostuff();
        },
        kx::ErrorText::NumberOnly);
}

void Form8::dostuff() {
    kx::trap(
        QStringLiteral("8 - 5 - "),
        [this] {
            form1& f = theform1();
            const int entry = TableItemEntry->ListIndex();
            indx = entry;
            const std::optional<int> grid = tableGridIndex(ndx3);
            if (!grid) return;
            // No current entry (a click into an empty list), or one past the
            // item list: nothing to place or remove.
            if (entry < 0 || entry >= kItemListRows || entry >= TableItemEntry->ListCount()) return;
            // While a recording holds the pages the list (opened before the
            // recording started) changes no row: the entry's tick goes back.
            if (pagesHeld()) {
                TableItemEntry->setSelected(entry, !TableItemEntry->Selected(entry));
                return;
            }
            if (TableItemEntry->Selected(entry)) addItem(f, *grid, entry);
            else removeItem(f, *grid, entry);
        },
        kx::ErrorText::NumberOnly);
}

// The item goes to the first empty name cell at or after grid row tablerow of
// the grid in use, wrapping to its row 0; when tablerow is above 12 or that
// grid is full, to the first empty name cell of the partner grid from row 0.
// A page whose 26 name cells all hold text is full.
void Form8::addItem(form1& f, int grid, int entry) {
    int g = grid;
    int row = tablerow > kGridRows - 1 ? kGridRows : tableGridRow(tablerow);

    // Room on the page.
    if (!nameCell(f, g, 0).isEmpty()) {
        int c = 0, s = 0;
        do {
            ++c;
            if (s == 2 && c == kGridRows) {
                kx::ui().msgBox(QStringLiteral("Table is full"), kx::vbOKOnly, QStringLiteral("Table is full"));
                TableItemEntry->setSelected(entry, false);
                ndx3 = g;
                tablerow = 0;
                return;
            }
            if (c == kGridRows) {
                g = partner(g);
                row = 0;
                c = 0;
                ++s;
            }
        } while (!nameCell(f, g, c).isEmpty());
    }

    // The row: onward from row in grid g, then the partner grid from row 0.
    // The room found above ends the search within two grid changes.
    for (int changes = 0; changes < 4; ++changes) {
        if (row <= kGridRows - 1) {
            if (nameCell(f, g, row).isEmpty()) return place(f, g, row, entry);
            int w = 0;
            while (w < 2) {
                if (++row == kGridRows) {
                    row = 0;
                    ++w;
                    if (w == 2) break;
                }
                if (nameCell(f, g, row).isEmpty()) return place(f, g, row, entry);
            }
        }
        g = partner(g);
        row = 0;
    }
}

void Form8::place(form1& f, int g, int t, int entry) {
    const int p = g / 2;
    const int r = t + (g % 2) * kGridRows;
    const ItemRef item = *ItemRef::table(p, r);
    kx::MSHFlexGrid* grid = tableGrid(f, g);
    const std::optional<int> column = entryLogColumn(entry);
    const bool fromLog = !vehicleConnected() && column;
    // The search leaves the cursor at the new row, so the next tick goes on from there.
    ndx3 = g;
    tablerow = t;

    grid->setColAlignment(0, kx::flexAlignLeftCenter);
    // The row remembers the item-list row, in playback its log column.
    const int source = fromLog ? *column : entry;
    tableitemrow[r] = source;
    item.itemRow() = source;
    f.mnuLog->menuAction()->setEnabled(true);
    f.mnuSaveCFG->setEnabled(true);

    const QString code = entryCode(entry);
    for (int rr = 0; rr < kTableRows; ++rr)
        if (tableitems[p][rr][0] == code) return;  // already on the page

    const QString name = TableItemEntry->List(entry);
    if (!item.setItem(code, fromLog ? logdata(*column, 1) : itemlistarr[entry][5])) return;
    grid->setTextMatrix(t, 0, name);
    TablePageView::of(f, p)->helpButton()->setEnabled(true);
    if (fromLog) grid->setTextMatrix(t, 1, logpidarr[*column][4] + logpidarr[*column][3]);
    QString* cells = item.cells();
    cells[0] = itemlistarr[entry][0];
    cells[1] = name;
    cells[2] = itemlistarr[entry][4];
    cells[3] = itemlistarr[entry][3];
    tablerowused[r] = t;
}

// The untick takes off the page every row that holds the entry's item (by
// its code: a generic and an enhanced parameter may share a name).
void Form8::removeItem(form1& f, int grid, int entry) {
    const QString code = entryCode(entry);
    if (code.isEmpty()) return;
    const int p = grid / 2;
    const TablePageView page = *TablePageView::of(f, p);
    for (int r = 0; r < kTableRows; ++r) {
        const ItemRef item = *ItemRef::table(p, r);
        if (item.code() != code || !item.clearItem()) continue;
        page.clearRow(r);
        for (QString& c : tablecells[p][r]) c.clear();
    }
}

void Form8::OK_Click() {
    kx::trap(
        QStringLiteral("8 - 1 - "),
        [] {
            form1& f = theform1();
            haltflag = false;
            cfgchanged = true;
            if (vehicleConnected()) {
                kx::unloadForm<Form8>();
                if (tablePageIndex(f.SSTab3->Tab())) f.realTable();
            } else {
                form4& d = theform4();
                kx::setEnabled({d.Frame1, d.english, d.metric}, true);
                kx::unloadForm<Form8>();
                if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
            }
        },
        kx::ErrorText::NumberOnly);
}

// Ticks, for every row of the table page on show that holds an item, the
// first list entry with the same code. Empty rows match nothing, and nothing
// is unticked.
void form1::getcheck(double& grid, double& t, double& z) {
    kx::trap(QStringLiteral("107 - "), [&] {
        const double entryGrid = grid;
        const std::optional<int> p = tablePageIndex(SSTab3->Tab());
        kx::ListBox* list = theForm8().TableItemEntry;
        const int entries = std::min({int(kx::saturate(newcnt)), kItemListRows, list->ListCount()});
        for (z = 0; p && z < kTableRows; ++z) {
            const QString& code = tableitems[*p][int(z)][0];
            if (code.isEmpty()) continue;
            for (t = 0; t < entries; ++t)
                if (itemlistarr[int(t)][0] == code) {
                    list->setSelected(int(t), true);
                    break;
                }
        }
        z = 0;
        t = 0;
        grid = entryGrid;
    });
}

void Form8::Cancel_Click() {
    kx::trap(QStringLiteral("8 - 2 - "), [] { kx::unloadForm<Form8>(); }, kx::ErrorText::NumberOnly);
}

}  // namespace korvexa
