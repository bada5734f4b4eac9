/*
 * Lets the user pick one catalogue item for one axis of the graph page that Form5 is editing. The
 * list keeps a tick per row, so the mouse and Space handlers work in pairs: the press notes the
 * current row in ndx and clears the ticks, the release ticks the noted or current row alone. OK
 * takes the row from ndx and the axis and page from Form5, which must have set tndx before this
 * dialog is used. The pick goes into the graph model straight away, without waiting for Form5's
 * own OK.
 */
#include "korvexa/forms/form10.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/list_dialog.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

using kx::dialogFont;

// The entry's item as the axis takes it: code, raw value and value text from
// where the entry was copied (in playback its own log column), and the item
// row the axis keeps (in playback that column).
struct Chosen {
    // Raw and value stay texts because the value need not be a number; getgraphdata tests it
    // before anything is stored. A row of -1 is the no-row mark that the playback code tests for.
    QString code, raw, value;
    double row = -1;
};

// Connected, the list entry is used as it stands and the log is not consulted. Otherwise an entry
// with a log column is described by that column: if entry 12 sits in column 3, the texts come from
// column 3 and row becomes 3. Without a column it keeps its list texts and row 12. The entry is
// not range-checked here, so the caller has to do it.
Chosen chosenItem(int entry) {
    Chosen c{itemlistarr[entry][0], itemlistarr[entry][5], itemlistarr[entry][4], double(entry)};
    if (vehicleConnected()) return c;
    if (const std::optional<int> column = entryLogColumn(entry)) {
        // Record 0 of a column is its item code, so record 1 is the first logged raw value.
        c.code = logdata(*column, 0);
        c.raw = logdata(*column, 1);
        c.value = logpidarr[*column][4];
        c.row = *column;
    }
    return c;
}

}  // namespace

Form10::Form10() {
    const kx::ListDialogControls c = kx::makeListDialog(this, {.name = QStringLiteral("Form10"),
                                                               .caption = QStringLiteral("Item List"),
                                                               .width = 4860,
                                                               .height = 4860,
                                                               .heading = QStringLiteral("Select Only One"),
                                                               .headingFont = dialogFont(12, true),
                                                               .headingBox = {840, 120, 3015, 375},
                                                               .listName = QStringLiteral("GraphItemEntry"),
                                                               .listBox = {120, 480, 4575, 3660},
                                                               .okFont = dialogFont(9.75),
                                                               .okBox = {1920, 4320, 855, 375},
                                                               .cancelBox = {3840, 4320, 855, 375}});
    Label1 = c.heading;
    GraphItemEntry = c.list;
    OK = c.ok;
    Cancel = c.cancel;
    // The description passed above has a font for OK but none for Cancel.
    Cancel->setFont(dialogFont(9.75));

    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    connect(GraphItemEntry, &kx::ListBox::MouseDown, this,
            [this, run](int b, int, float, float) { run([this, b] { GraphItemEntry_MouseDown(b); }); });
    connect(GraphItemEntry, &kx::ListBox::MouseUp, this,
            [this, run](int b, int, float, float) { run([this, b] { GraphItemEntry_MouseUp(b); }); });
    // The key code travels by reference, so what the handler writes into it gets back to the list
    // box.
    connect(GraphItemEntry, &kx::ListBox::KeyDown, this,
            [this, run](int& code, int) { run([this, &code] { GraphItemEntry_KeyDown(code); }); });
    connect(GraphItemEntry, &kx::ListBox::KeyUp, this,
            [this, run](int& code, int) { run([this, &code] { GraphItemEntry_KeyUp(code); }); });
    connect(OK, &QPushButton::clicked, this, [this, run] { run([this] { OK_Click(); }); });
    connect(Cancel, &QPushButton::clicked, this, [this, run] { run([this] { Cancel_Click(); }); });
}

Form10& theForm10() { return kx::formInstance<Form10>(); }

// Clears the ticks of the filled rows. The smaller count bounds the loop: with newcnt at 40 and 25
// rows in the list it ends after row 24.
void Form10::untickAll() {
    const int n = std::min(int(kx::saturate(theform1().newcnt)), GraphItemEntry->ListCount());
    for (int r = 0; r < n; ++r) GraphItemEntry->setSelected(r, false);
}

void Form10::GraphItemEntry_MouseDown(int Button) {
    kx::trap(
        QStringLiteral("10 - 4 - "),
        [this, Button] {
            if (Button != kx::vbLeftButton) return;
            // The row is noted before the ticks go, because the release handler works from ndx and
            // does not ask the list again.
            ndx = GraphItemEntry->ListIndex();
            untickAll();
        },
        kx::ErrorText::NumberOnly);
}

// Ticks the row noted at the press, so letting the button go over another row still picks the
// first one. With ndx at -1 no row is ticked, and getgraphdata then changes nothing.
void Form10::GraphItemEntry_MouseUp(int Button) {
    kx::trap(
        QStringLiteral("10 - 5 - "),
        [this, Button] {
            if (Button != kx::vbLeftButton) return;
            const int r = int(ndx);
            if (r >= 0 && r < GraphItemEntry->ListCount()) GraphItemEntry->setSelected(r, true);
        },
        kx::ErrorText::NumberOnly);
}

void Form10::GraphItemEntry_KeyDown(int& KeyCode) {
    kx::trap(
        QStringLiteral("10 - 2 - "),
        [this, &KeyCode] {
            if (KeyCode != kx::vbKeySpace) return;
            ndx = GraphItemEntry->ListIndex();
            untickAll();
            // The list box gets 0 back in place of Space, which leaves the ticking to KeyUp.
            KeyCode = 0;
        },
        kx::ErrorText::NumberOnly);
}

void Form10::GraphItemEntry_KeyUp(int& KeyCode) {
    kx::trap(
        QStringLiteral("10 - 3 - "),
        [this, &KeyCode] {
            if (KeyCode == kx::vbKeySpace) {
                ndx = GraphItemEntry->ListIndex();
                const int r = int(ndx);
                if (r >= 0 && r < GraphItemEntry->ListCount()) GraphItemEntry->setSelected(r, true);
            } else if (KeyCode == kx::vbKeyF1) {
                // Help goes by ndx, the noted pick, and not by the current row. Both limits are
                // needed: kItemListRows bounds the catalogue array, ListCount the rows on show.
                const int r = int(ndx);
                if (r < 0 || r >= kItemListRows || r >= GraphItemEntry->ListCount()) return;
                showitemhelp(itemlistarr[r][0], GraphItemEntry->List(r));
            }
        },
        kx::ErrorText::NumberOnly);
}

void Form10::OK_Click() {
    kx::trap(
        QStringLiteral("10 - 6 - "),
        [this] {
            // CreateGraph2 returns early while haltflag is set, so it is cleared for drawing to go
            // on.
            haltflag = false;
            cfgchanged = true;
            getgraphdata();
            Form5& d = theForm5();
            // An axis with an item opens the Enable box of the next one: an item on axis 1 enables
            // Check1[2]. The loop ends at 2 because axis 3 has no successor.
            for (int a = 0; a < 3; ++a)
                if (!d.Text9[a]->text().isEmpty()) d.Check1[a + 1]->setEnabled(true);
            Hide();
        },
        kx::ErrorText::NumberOnly);
}

void Form10::Cancel_Click() {
    kx::trap(QStringLiteral("10 - 1 - "), [this] { Hide(); }, kx::ErrorText::NumberOnly);
}

void Form10::getgraphdata() {
    kx::trap(
        QStringLiteral("10 - 7 - "),
        [this] {
            bool any = false;
            for (int r = 0; r < GraphItemEntry->ListCount() && !any; ++r) any = GraphItemEntry->Selected(r);
            // With no row ticked the axis keeps the item it had.
            if (!any) return;
            Form5& d = theForm5();
            const int a = int(d.tndx);
            const int p = d.page();
            // The index must equal its whole part, so 1.5 is refused rather than taken as axis 1.
            if (d.tndx != a || a < 0 || a > 3 || p < 0 || p >= kPages) return;
            const int r = int(ndx);
            if (r < 0 || r >= kItemListRows || r >= GraphItemEntry->ListCount() || !GraphItemEntry->Selected(r))
                return;
            const Chosen c = chosenItem(r);
            if (!numericValue(c.value)) {
                // Nothing of the refused item is kept; the axis is switched off.
                d.Check1[a]->setChecked(false);
                kx::ui().msgBox(QStringLiteral("Parameter is not graphable"), kx::vbOKOnly,
                                QStringLiteral("Not graphable"));
                return;
            }
            // Slots run four to a page: axis 1 of page 2 is slot 9.
            const int s = 4 * p + a;
            const QString name = GraphItemEntry->List(r);
            // The item goes in first. If it is not accepted, unit text, shown name and row still
            // belong to the former item; once it is in, units() below can read the new code from
            // the model.
            if (!ItemRef::graph(p, a)->setItem(c.code, c.raw, name)) return;
            graphunits[s] = itemlistarr[r][3];
            d.Text9[a]->setText(name);
            // Playback tries this row as the log column first and searches the other columns only
            // if the code there differs.
            graphitemrow[p][a] = c.row;
            // The item list's units are English; a metric axis labels its
            // item in the metric units its values come in.
            if (graphengmet[s] == 0.0) d.units(a, 0.0);
        },
        kx::ErrorText::NumberOnly);
}

}  // namespace korvexa
