/*
 * Lets the user pick one entry from the item list and puts that item on a gauge slot. The press
 * and release handlers work as a pair to keep a single tick, and OK acts on that tick. With a
 * vehicle connected the item comes from itemlistarr and goes to the slot and its twin in the other
 * layout; otherwise it comes from logpidarr and goes to one slot. The target is named by
 * num_gauges and ndx3, which must be set before OK, as the gauge chooser does. getgaugecheck works
 * the other way round and ticks the entry of the item a slot already holds.
 */
#include "korvexa/forms/form9.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/list_dialog.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

using kx::dialogFont;

// The numeric test of a slot that holds an item: a text item cannot go
// analog, and its slot shows the readout alone.
void numericTest(const GaugeSlotView& v, const QString& code) {
    form4& d = theform4();
    if (itemIsNumeric(code)) {
        // A numeric item only gets the analog choice back; whatever dial or readout the slot shows
        // is left as it is.
        d.analog->setEnabled(true);
    } else {
        d.analog->setEnabled(false);
        d.Frame4->setEnabled(false);
        v.hideDials();
        v.readout()->setVisible(true);
        // Moves the dialog's choice to digital as well, so that it agrees with the readout now on
        // show.
        d.digital->setChecked(true);
    }
    d.digital->setEnabled(true);
}

}  // namespace

Form9::Form9() {
    const kx::ListDialogControls c = kx::makeListDialog(this, {.name = QStringLiteral("Form9"),
                                                               .caption = QStringLiteral("Item List"),
                                                               .width = 4860,
                                                               .height = 5400,
                                                               .heading = QStringLiteral("Select Only One"),
                                                               .headingFont = dialogFont(12, true),
                                                               .headingBox = {960, 120, 3015, 375},
                                                               .listName = QStringLiteral("GaugeItemEntry"),
                                                               .listBox = {120, 480, 4575, 3885},
                                                               .okFont = dialogFont(9.75),
                                                               .okBox = {1920, 4920, 855, 375},
                                                               .cancelBox = {3840, 4920, 855, 375}});
    Label1 = c.heading;
    GaugeItemEntry = c.list;
    OK = c.ok;
    Cancel = c.cancel;

    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    connect(GaugeItemEntry, &kx::ListBox::MouseDown, this,
            [this, run](int b, int, float, float) { run([this, b] { GaugeItemEntry_MouseDown(b); }); });
    connect(GaugeItemEntry, &kx::ListBox::MouseUp, this,
            [this, run](int b, int, float, float) { run([this, b] { GaugeItemEntry_MouseUp(b); }); });
    // The key code travels by reference so that a handler can set it to 0 for a key it has dealt
    // with.
    connect(GaugeItemEntry, &kx::ListBox::KeyDown, this,
            [this, run](int& code, int) { run([this, &code] { GaugeItemEntry_KeyDown(code); }); });
    connect(GaugeItemEntry, &kx::ListBox::KeyUp, this,
            [this, run](int& code, int) { run([this, &code] { GaugeItemEntry_KeyUp(code); }); });
    connect(OK, &QPushButton::clicked, this, [this, run] { run([this] { OK_Click(); }); });
}

Form9& theForm9() { return kx::formInstance<Form9>(); }

bool Form9::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // The base class handles the activation first; Form_Activate follows only when
        // takeActivation() grants it, and its result does not alter the return value.
        const bool r = QDialog::event(e);
        if (takeActivation()) kx::guard([this] { Form_Activate(); });
        return r;
    }
    return QDialog::event(e);
}

std::optional<int> Form9::tickedEntry() const {
    // Limited to the rows of itemlistarr as well as the list's own count, because callers use the
    // result as a row number there. An empty list gives none, and of several ticks the lowest
    // entry wins.
    const int n = std::min(GaugeItemEntry->ListCount(), kItemListRows);
    for (int i = 0; i < n; ++i)
        if (GaugeItemEntry->Selected(i)) return i;
    return std::nullopt;
}

// Coming back to the list makes the entry that carries the tick the current
// one; without a tick the entry being clicked stays current (the window is
// activated by the click itself, between press and release).
void Form9::Form_Activate() {
    if (const std::optional<int> ticked = tickedEntry()) Index = int16_t(*ticked);
}

// A press (or Space) clears every tick and notes the entry under the cursor;
// the release ticks it, so exactly that entry carries the tick.
void Form9::markEntry() {
    // Say entry 2 carries the tick and the press lands on entry 5: Index becomes 5 and the tick on
    // 2 goes. If the window is activated now, Form_Activate finds no tick and leaves Index at 5,
    // and the release ticks 5. Were the old tick still there, Index would fall back to 2.
    Index = int16_t(GaugeItemEntry->ListIndex());
    label = GaugeItemEntry->List(Index);
    for (int i = 0; i < GaugeItemEntry->ListCount(); ++i) GaugeItemEntry->setSelected(i, false);
}

void Form9::tickEntry() {
    // Index may lie outside the list, for instance when no entry is current; then nothing is
    // ticked.
    if (Index >= 0 && Index < GaugeItemEntry->ListCount()) GaugeItemEntry->setSelected(Index, true);
}

void Form9::GaugeItemEntry_MouseDown(int Button) {
    kx::trap(QStringLiteral("9 - 4 - "), [this, Button] {
        if (Button == kx::vbLeftButton) markEntry();
    });
}

void Form9::GaugeItemEntry_MouseUp(int Button) {
    kx::trap(QStringLiteral("9 - 5 - "), [this, Button] {
        if (Button == kx::vbLeftButton) tickEntry();
    });
}

void Form9::GaugeItemEntry_KeyDown(int& KeyCode) {
    kx::trap(QStringLiteral("9 - 2 - "), [this, &KeyCode] {
        if (KeyCode != kx::vbKeySpace) return;
        // Space goes through the same two steps as the mouse: key down clears and notes the entry,
        // key up ticks it.
        markEntry();
        KeyCode = 0;
    });
}

void Form9::GaugeItemEntry_KeyUp(int& KeyCode) {
    kx::trap(QStringLiteral("9 - 3 - "), [this, &KeyCode] {
        if (KeyCode == kx::vbKeySpace) {
            tickEntry();
        } else if (KeyCode == kx::vbKeyF1) {
            // The bounds are those of itemlistarr, which supplies the code; the name shown with it
            // is the label noted by markEntry or OK.
            if (Index >= 0 && Index < kItemListRows) showitemhelp(itemlistarr[Index][0], label);
            KeyCode = 0;
        }
    });
}

void Form9::OK_Click() {
    kx::trap(QStringLiteral("9 - 6 - "), [this] {
        form1& f = theform1();
        haltflag = false;
        cfgchanged = true;
        // Read once, so that the placing below and the choice of branch after it agree even if the
        // connection changes in between.
        const bool playback = !vehicleConnected();
        // The entry carrying the tick is the one chosen; with no tick nothing
        // is placed and the list closes.
        const std::optional<int> entry = tickedEntry();
        if (entry) {
            // Index and label are taken again from the ticked entry, since the place functions
            // build the caption and the name cell from label.
            Index = int16_t(*entry);
            label = GaugeItemEntry->List(*entry);
            if (playback) placePlayback(*entry);
            else placeConnected(*entry);
        }
        form4& d = theform4();
        if (!playback) {
            kx::setEnabled({d.Frame4, d.Check1, d.Check2, d.Text1}, true);
            Hide();
            if (f.fromgauge == 1 && playstate == PlayState::Playing && !vehicleConnected())
                playstate = PlayState::Stopped;
            f.fromgauge = 0;
            if (nextform == NextForm::ConfigureItem) {
                nextform = NextForm::None;
                d.Show();
            } else if (nextform == NextForm::MainWindow) {
                nextform = NextForm::None;
                f.Show();
            }
            // getgaugecheck searches no more than newcnt rows, so it finds nothing until the count
            // is set again.
            f.newcnt = 0;
        } else {
            kx::setEnabled({d.Frame4, d.Check1, d.Check2, d.Label1, d.Frame1, d.english, d.metric}, true);
            Hide();
            // The readouts of the Configure Item dialog's slots decide what it
            // offers: a value that is not a number cannot go analog.
            for (const auto& [layout, slot] : {std::pair{4.0, d.ndx1}, std::pair{8.0, d.ndx2}}) {
                // Slot variables that name no slot, and slots with an empty readout, have no say.
                // Both passes set the same analog button, so when both readouts hold text the
                // eight-gauge one, tested second, decides whether it is enabled.
                const std::optional<GaugeSlotView> v = slotFromVariables(layout, slot);
                if (!v || v->readout()->text().isEmpty()) continue;
                if (isNumericText(v->readout()->text())) {
                    d.analog->setEnabled(true);
                } else {
                    d.analog->setEnabled(false);
                    d.Frame4->setEnabled(false);
                }
                d.digital->setEnabled(true);
            }
            if (f.fromgauge == 1 && playstate == PlayState::Playing) playstate = PlayState::Stopped;
            f.fromgauge = 0;
            if (nextform == NextForm::ConfigureItem) d.Show();
            else if (nextform == NextForm::MainWindow) f.Show();
        }
        Hide();
        // Comes last, after the list is hidden and the next window has been shown.
        if (vehicleConnected()) f.realGauge();
    });
}

// Connected: the item from its item-list row goes to the slot and to its
// twin in the other layout.
void Form9::placeConnected(int entry) {
    // ndx3 is a Double, so it may name no slot of the layout; nothing is written then.
    const std::optional<GaugeSlotView> v = slotFromVariables(num_gauges, ndx3);
    if (!v) return;
    const ItemRef item = *ItemRef::gauge(v->layout(), v->slot());
    const QString* row = itemlistarr[entry];
    const QString caption = slotCaption(label, row[3]);
    auto write = [&](const ItemRef& i) {
        // setItem decides whether the slot takes the item. If it refuses, the texts, row and
        // caption stay as they were, and a refusal by the chosen slot also keeps the twin from
        // being written.
        if (!i.setItem(row[0], row[5])) return false;
        QString* cells = i.cells();
        cells[0] = row[0];
        cells[1] = label;
        // The two tables order their columns differently: the list row has the unit in 3 and the
        // value in 4, the slot's cells have the value in 2 and the unit in 3.
        cells[2] = row[4];
        cells[3] = row[3];
        i.itemRow() = entry;
        GaugeSlotView::of(i.layout(), i.slot())->caption()->setText(caption);
        return true;
    };
    if (!write(item)) return;
    // A slot without a twin is simply written alone.
    if (const std::optional<ItemRef> twin = item.twin()) write(*twin);
    form4& d = theform4();
    kx::setEnabled({d.Frame1, d.english, d.metric, d.Frame2, d.fast, d.medium, d.slow}, true);
    // code() is read after the write, so the test sees the new item. Only the slot the list was
    // opened for has its display adjusted here.
    numericTest(*v, item.code());
}

// Playback: the item from the entry's own column of the playback catalogue,
// on the slot of the layout on show only.
void Form9::placePlayback(int entry) {
    const std::optional<GaugeSlotView> v = slotFromVariables(num_gauges, ndx3);
    // The list entry and the log column are different numbers: if entry 3 maps to column 7, the
    // item is read from logpidarr[7] and 7 is kept as its row, while the name still comes from the
    // list entry. An entry without a column places nothing.
    const std::optional<int> column = entryLogColumn(entry);
    if (!v || !column) return;
    const ItemRef item = *ItemRef::gauge(v->layout(), v->slot());
    const QString* row = logpidarr[*column];
    if (!item.setItem(row[0], row[5])) return;
    QFont font = v->readout()->font();
    font.setPointSizeF(v->layout() == kGauge4PerPage ? digitalsize : digitalsize8);
    // Qt reports -1 as the point size of a font sized in pixels; a font left without a point size
    // is not applied.
    if (font.pointSizeF() > 0) v->readout()->setFont(font);
    item.itemRow() = *column;
    v->caption()->setText(slotCaption(label, row[3]));
    const QString value = kx::Trim(row[4]);
    // A unit of "." stands for no unit: value 12.5 with unit mph reads "12.5 mph", with "." just
    // "12.5".
    v->readout()->setText(row[3] == QLatin1String(".") ? value : value + QLatin1Char(' ') + row[3]);
    v->helpButton()->setEnabled(!v->readout()->text().isEmpty());
    QString* cells = item.cells();
    cells[0] = row[0];
    cells[1] = label;
    // The cell keeps the value as the log row holds it; only the readout gets the trimmed text.
    cells[2] = row[4];
    cells[3] = row[3];
    numericTest(*v, item.code());
}

void form1::getgaugecheck(double& indx) {
    kx::trap(QStringLiteral("1 - "), [&indx] {
        Form9& list = theForm9();
        // Any count other than 4 is read as the eight-gauge layout.
        const double layout = list.num_gauges == kGauge4PerPage ? kGauge4PerPage : kGauge8PerPage;
        const std::optional<GaugeSlotView> v = slotFromVariables(layout, indx);
        if (!v) return;
        const QString& code = ItemRef::gauge(v->layout(), v->slot())->code();
        if (code.isEmpty()) return;
        // The smallest of the three limits keeps c inside the filled rows, the array and the list
        // box alike.
        const int entries = std::min({int(kx::saturate(theform1().newcnt)), kItemListRows,
                                      list.GaugeItemEntry->ListCount()});
        for (int c = 0; c < entries; ++c) {
            if (itemlistarr[c][0] != code) continue;
            // Stops at the first match, so an item listed twice gets one tick.
            list.GaugeItemEntry->setSelected(c, true);
            return;
        }
    });
}

}  // namespace korvexa
