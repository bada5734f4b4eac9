// The gauge slot popup and its commands: the right click on a readout or a
// dial (and the slot's Setup button) prepares the popup's entries from the
// slot's stored item and opens it; the kind commands switch a slot's display;
// Configure opens the Configure Item dialog for the slot; Delete Gauge
// empties the slot and its twin. Also the "?" buttons and the wiring of the
// gauge pages' events.
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/item_config.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The kind entries of "Analog Gauge" by gauge kind (1-4).
QAction* kindEntry(form1& f, int kind) {
    // Callers in this document dereference the result at once, so a kind outside the four dials,
    // GaugeDigital included, must not be passed in. The null return is not an answer they handle.
    switch (kind) {
        case GaugeTachometer: return f.mnuTachometer;
        case GaugeSpeedometer: return f.mnuSpeedometer;
        case GaugeTemperature: return f.mnuTemperature;
        case GaugeMultiPurpose: return f.mnuMultiPurpose;
        default: return nullptr;
    }
}

// Prepares the popup's entries for a slot, from its stored item: an empty
// slot offers neither kinds nor Configure nor Delete; a numeric item may go
// analog (the kind on show carries the check mark); a text item shows its
// readout alone and cannot go analog. While recording, Configure and the
// kinds stay locked, and Delete is off while a recording holds the pages.
void prepareSlot(form1& f, const GaugeSlotView& v) {
    form4& d = theform4();
    // A slot view exists only for a valid layout and slot, so the optional is dereferenced without
    // a test.
    const ItemRef item = *ItemRef::gauge(v.layout(), v.slot());
    const bool logging = f.LOGGING;
    if (item.code().isEmpty()) {
        // A submenu is greyed through its menuAction(), hence the detour for "Analog Gauge" while
        // the other entries are plain actions. The check marks are left as they were.
        kx::setEnabled({f.mnuAnalogGauge->menuAction(), f.mnuDigitalGauge, f.mnuConfigure2, f.mnuDeleteGauge}, false);
        d.Frame4->setEnabled(false);
        return;
    }
    // Delete goes by pagesHeld() while Configure and the kinds go by LOGGING, so the two
    // conditions must not be merged. emptySlot() meets the same hold again when the command runs.
    f.mnuDeleteGauge->setEnabled(!pagesHeld());
    f.mnuConfigure2->setEnabled(!logging);
    f.mnuDigitalGauge->setEnabled(!logging);
    // The test decodes the item with a raw value of 0 and needs no live reading, so it also works
    // before the slot has shown a value.
    if (itemIsNumeric(item.code())) {
        f.mnuAnalogGauge->menuAction()->setEnabled(!logging);
        // The check mark goes to the dial on show, tested in this order.
        const int order[4] = {GaugeTachometer, GaugeTemperature, GaugeMultiPurpose, GaugeSpeedometer};
        int shown = 0;
        // The first visible dial wins. With the readout on show no dial matches, shown stays 0,
        // and since no kind equals 0 the loop below clears the four marks.
        for (int k : order)
            if (kx::Visible(v.dial(k))) {
                shown = k;
                break;
            }
        // When neither a dial nor the readout is visible, the slot is hidden and tells nothing
        // about its kind, so the marks keep their state.
        if (shown != 0 || kx::Visible(v.readout()))
            for (int k : order) kindEntry(f, k)->setChecked(k == shown);
        // Frame4 goes by the item alone: it is enabled for a numeric item even while LOGGING keeps
        // the popup's kinds locked.
        d.Frame4->setEnabled(true);
    } else {
        f.mnuAnalogGauge->menuAction()->setEnabled(false);
        d.Frame4->setEnabled(false);
        // The dials go before the readout appears, so the slot does not show two displays. This
        // changes what is on screen; the stored gauge type is not written here.
        v.hideDials();
        v.readout()->setVisible(true);
        d.digital->setChecked(true);
    }
}

// The slot variables the popup's entries and the item list read.
void noteSlot(form1& f, const GaugeSlotView& v) {
    callmode = CallMode::None;
    // The four-gauge and eight-gauge layouts keep separate slot variables, and the other one
    // retains its old value. Readers choose between them by num_gauges, so the variable and
    // num_gauges must be set together. The slot counts through the pages: the second gauge of the
    // second page in the eight-gauge layout gives ndx2 = 9 and num_gauges = 8.
    if (v.layout() == kGauge4PerPage) theform4().ndx1 = v.slot();
    else theform4().ndx2 = v.slot();
    Form9& list = theForm9();
    list.ndx3 = v.slot();
    list.num_gauges = v.layout();
    // Makes a kind chosen from this popup act on the slot, even if an earlier command from the
    // dialog's popup left the flag false.
    applykind = true;
    f.fromgauge = 1;
}

bool nothingLoaded(form1& f) {
    return !vehicleConnected() && f.lbllogname->text().isEmpty();
}

// Empties a slot's item and texts, hides its dials and disables its "?".
// False, nothing changed, while a recording holds the pages.
bool emptySlot(const ItemRef& item) {
    // The item is cleared first because this is the step that can be refused; nothing on screen
    // has been touched when it returns false.
    if (!item.clearItem()) return false;
    const GaugeSlotView v = *GaugeSlotView::of(item.layout(), item.slot());
    v.caption()->setText(QString());
    v.readout()->setText(QString());
    for (int c = 0; c <= 4; ++c) item.cells()[c].clear();
    v.forgetValue();
    // The readout is not made visible here. The caller does that for the slot on show, while the
    // twin belongs to the other layout and must stay hidden.
    v.hideDials();
    v.helpButton()->setEnabled(false);
    return true;
}

// The mouse events of the readouts: button codes 1 left, 2 right, 4 middle;
// shift state 1 Shift, 2 Ctrl, 4 Alt; X and Y in twips.
class ReadoutMouse : public QObject {
public:
    // The parent owns the filter, and the callback is moved in and kept for the filter's lifetime,
    // so whatever it captures has to live as long.
    ReadoutMouse(QObject* parent, std::function<void(int16_t, int16_t, float, float)> up)
        : QObject(parent), up_(std::move(up)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The readouts answer to the release of a button, while the dials answer to the press
        // through their MouseDown signal.
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // A button other than these three is passed on as 0, which the popup code treats like
            // any button that is not the right one.
            const int16_t button = m->button() == Qt::LeftButton    ? 1
                                   : m->button() == Qt::RightButton ? 2
                                   : m->button() == Qt::MiddleButton ? 4
                                                                     : 0;
            const Qt::KeyboardModifiers k = m->modifiers();
            // The states add up: Shift and Ctrl together give 1 + 2 = 3.
            const int16_t shift = int16_t((k & Qt::ShiftModifier ? 1 : 0) | (k & Qt::ControlModifier ? 2 : 0) |
                                          (k & Qt::AltModifier ? 4 : 0));
            up_(button, shift, float(kx::pixelsToTwips(m->position().x())),
                float(kx::pixelsToTwips(m->position().y())));
        }
        // The base class returns false, so the label still receives the event after the callback
        // has run.
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void(int16_t, int16_t, float, float)> up_;
};

}  // namespace

// ---- the popup -------------------------------------------------------------------------

void form1::slotPopup(int layout, int Index, int16_t Button) {
    // The layout decides the error prefix here and, at the end, whether the gauge loop is started
    // again.
    const bool four = layout == kGauge4PerPage;
    kx::trap(four ? QStringLiteral("108 - ") : QStringLiteral("109 - "), [=, this] {
        const std::optional<GaugeSlotView> v = GaugeSlotView::of(*this, layout, Index);
        if (!v) return;
        // This comes before the button test on purpose of order: a left click also refreshes the
        // entries and puts a text item back on its readout, without opening a menu.
        prepareSlot(*this, *v);
        if (Button != kx::vbRightButton) return;
        // Names the gauge item list as the target of the popup's category entries; the hooks set
        // at the end of connectGaugeHandlers() then open it.
        listtarget = 9.0;
        // The setup hint sits in the first readout of the page on show, whichever slot was
        // clicked. It is removed before the check for loaded data, so it goes even when no popup
        // follows.
        if (const std::optional<GaugePageView> page = GaugePageView::of(*this, SSTab2->Tab())) {
            QLabel* first = page->slot(layout, 0)->readout();
            if (first->text() == setupPlaceholder()) first->setText(QString());
        }
        if (nothingLoaded(*this)) return;
        // Stops the replay's timer before the menu opens. playstate itself stays Playing here; the
        // kind commands are what turn it to Stopped.
        if (playstate == PlayState::Playing) Timer1->stop();
        // The menu commands receive no slot and read these variables instead, so they must be set
        // before the popup opens.
        noteSlot(*this, *v);
        nextform = NextForm::MainWindow;
        // A log name alone passes the earlier check but does not open the menu: that takes a
        // connected vehicle or PlaybackMode.
        if (vehicleConnected() || PlaybackMode) kx::ui().popupMenu(mnuChoose);
        if (four) {
            // Command1_Click raises haltflag before it comes here, so the flag is lowered again
            // before the gauge loop is called. The eight-gauge layout does neither.
            haltflag = false;
            realGauge();
        }
    });
}

// Label9 holds the readouts of the four-gauge layout and Label10 those of the eight-gauge one.
// Shift state and position are not used.
void form1::Label9_MouseUp(int Index, int16_t Button, int16_t, float, float) { slotPopup(4, Index, Button); }
void form1::Label10_MouseUp(int Index, int16_t Button, int16_t, float, float) { slotPopup(8, Index, Button); }

// The dials' counterpart of slotPopup(). A button other than the right one leaves the entries
// untouched, the setup hint is not looked at, and the gauge loop is not called afterwards.
void form1::dialPopup(int layout, int kind, int Index, int16_t Button) {
    // Error codes 110 to 117: tachometer, speedometer, multi purpose,
    // temperature; each the 4-gauge dial, then the 8-gauge one.
    const int base[5] = {0, 110, 112, 116, 114};
    // The kind picks the even code and the eight-gauge layout adds one: a tachometer gives 110 + 0
    // = 110 in the four-gauge layout and 110 + 1 = 111 in the eight-gauge one.
    const int code = base[kind] + (layout == kGauge8PerPage ? 1 : 0);
    kx::trap(QStringLiteral("%1 - ").arg(code), [=, this] {
        if (Button != kx::vbRightButton) return;
        listtarget = 9.0;
        if (nothingLoaded(*this)) return;
        if (playstate == PlayState::Playing) Timer1->stop();
        const std::optional<GaugeSlotView> v = GaugeSlotView::of(*this, layout, Index);
        if (!v) return;
        // Recorded before the menu opens, as in slotPopup(), because the commands find their slot
        // through these variables.
        noteSlot(*this, *v);
        prepareSlot(*this, *v);
        nextform = NextForm::MainWindow;
        if (vehicleConnected() || PlaybackMode) kx::ui().popupMenu(mnuChoose);
    });
}

// Each dial array has its own handler because the kind and layout are fixed by the array, and
// Index then gives the slot. These four serve the four-gauge layout.
void form1::Tachometer_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(4, GaugeTachometer, Index, Button);
}
void form1::Speedometer_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(4, GaugeSpeedometer, Index, Button);
}
void form1::MultiPurpose_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(4, GaugeMultiPurpose, Index, Button);
}
void form1::Temperature_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(4, GaugeTemperature, Index, Button);
}
// The same four kinds for the eight-gauge layout, where Index counts through that layout's own
// slots.
void form1::Tach2_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(8, GaugeTachometer, Index, Button);
}
void form1::Speed2_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(8, GaugeSpeedometer, Index, Button);
}
void form1::Multi2_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(8, GaugeMultiPurpose, Index, Button);
}
void form1::temp2_MouseDown(int Index, int16_t Button, int16_t, float, float) {
    dialPopup(8, GaugeTemperature, Index, Button);
}

// ---- Setup and "?" buttons ---------------------------------------------------------------

void form1::Command1_Click(int Index) {
    // Raised before the popup is prepared; slotPopup() lowers it again once the menu call has
    // returned.
    haltflag = true;
    if (const std::optional<GaugePageView> page = GaugePageView::of(*this, SSTab2->Tab())) {
        QLabel* first = page->slot(4, 0)->readout();
        if (first->text() == setupPlaceholder()) first->setText(QString());
    }
    // The button poses as a right click, since slotPopup() opens the menu for no other button.
    Label9_MouseUp(Index, kx::vbRightButton, 0, 0, 0);
}

void form1::Command2_Click(int Index) {
    nextform = NextForm::ConfigureItem;
    if (const std::optional<GaugePageView> page = GaugePageView::of(*this, SSTab2->Tab())) {
        QLabel* first = page->slot(8, 0)->readout();
        if (first->text() == setupPlaceholder()) first->setText(QString());
    }
    // As with the four-gauge Setup button, the right button code is what gets past slotPopup()'s
    // button test.
    Label10_MouseUp(Index, kx::vbRightButton, 0, 0, 0);
}

void form1::Command6_Click(int Index) {
    // Finding the view first also guards the array: gauge4items is read only once the slot is
    // known to exist.
    if (const std::optional<GaugeSlotView> v = GaugeSlotView::of(*this, 4, Index))
        showitemhelp(gauge4items[Index][0], v->caption()->text());
}

void form1::Command7_Click(int Index) {
    if (const std::optional<GaugeSlotView> v = GaugeSlotView::of(*this, 8, Index))
        showitemhelp(gauge8items[Index][0], v->caption()->text());
}

// ---- kind commands ---------------------------------------------------------------------

// An analog kind: acting on the popup's slot (and its twin's kind), or, from
// the Configure Item dialog's analog popup, only recording the kind.
void form1::analogKindCommand(int kind) {
    // Indexed by kind, with an empty entry at 0 because the kinds start at 1. The codes do not
    // follow the order of the kinds: the tachometer reports 93 and the speedometer 92.
    const QString codes[5] = {{}, QStringLiteral("93 - "), QStringLiteral("92 - "), QStringLiteral("94 - "),
                              QStringLiteral("91 - ")};
    kx::trap(codes[kind], [=, this] {
        form4& d = theform4();
        d.analog->setChecked(true);
        // The four marks are set by hand so that exactly one remains, whatever the click itself
        // did to the chosen entry.
        for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) kindEntry(*this, k)->setChecked(k == kind);
        // False only after one of the mnu2 commands. The kind then waits in analogkind, and no
        // slot, twin or change flag is touched.
        if (!applykind) {
            analogkind = kind;
        } else {
            const Form9& list = theForm9();
            const double slot = list.num_gauges == kGauge4PerPage ? d.ndx1 : d.ndx2;
            // Yields nothing for a layout other than 4 or 8, a fractional slot or one past the
            // end. With five pages the valid slots are 0 to 19 for four gauges and 0 to 39 for
            // eight.
            if (const std::optional<GaugeSlotView> v = slotFromVariables(list.num_gauges, slot)) {
                const ItemRef item = *ItemRef::gauge(v->layout(), v->slot());
                // The dial takes over the slot's name before it is shown, as it carries its own
                // caption apart from the slot's label.
                v->dial(kind)->setCaption(v->caption()->text());
                // The same item sits in both layouts, so both stored kinds change together. The
                // display is switched just for the popup's slot, because the twin's layout is not
                // the one on show.
                withTwin(item, [kind](const ItemRef& i) { *i.gaugeType() = kind; });
                v->showKind(kind);
                cfgchanged = true;
            }
        }
        // Reset on both paths, so a request from the dialog's popup holds for a single command and
        // the next one acts on a slot again.
        applykind = true;
        if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
    });
}

void form1::mnuTachometer_Click() { analogKindCommand(GaugeTachometer); }
void form1::mnuSpeedometer_Click() { analogKindCommand(GaugeSpeedometer); }
void form1::mnuTemperature_Click() { analogKindCommand(GaugeTemperature); }
void form1::mnuMultiPurpose_Click() { analogKindCommand(GaugeMultiPurpose); }

void form1::mnuDigitalGauge_Click() {
    kx::trap(QStringLiteral("90 - "), [this] {
        // Unlike the analog kinds, this command does not look at applykind and goes straight to
        // the popup's slot.
        theform4().digital->setChecked(true);
        for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) kindEntry(*this, k)->setChecked(false);
        const Form9& list = theForm9();
        const double slot = list.num_gauges == kGauge4PerPage ? theform4().ndx1 : theform4().ndx2;
        if (const std::optional<GaugeSlotView> v = slotFromVariables(list.num_gauges, slot)) {
            withTwin(*ItemRef::gauge(v->layout(), v->slot()),
                     [](const ItemRef& i) { *i.gaugeType() = GaugeDigital; });
            // hideDials() returns 0 when no dial was visible. The readout is then either on show
            // already or belongs to a hidden slot, which must not be brought up.
            if (v->hideDials() != 0) {
                v->readout()->setVisible(true);
                // In the eight-gauge layout the slot's two buttons return together with the
                // readout; in the four-gauge layout their visibility is left alone.
                if (v->layout() == kGauge8PerPage) {
                    v->setupButton()->setVisible(true);
                    v->helpButton()->setVisible(true);
                }
            }
            cfgchanged = true;
        }
        if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
    });
}

// The flag must be lowered before the shared handler runs, since analogKindCommand() reads it and
// raises it again. The three handlers below work the same way.
void form1::mnu2Tachometer_Click() {
    applykind = false;
    mnuTachometer_Click();
}
void form1::mnu2Speedometer_Click() {
    applykind = false;
    mnuSpeedometer_Click();
}
void form1::mnu2MultiPurpose_Click() {
    applykind = false;
    mnuMultiPurpose_Click();
}
void form1::mnu2Temperature_Click() {
    applykind = false;
    mnuTemperature_Click();
}

// ---- Configure and Delete Gauge --------------------------------------------------------

void form1::mnuConfigure2_Click() {
    kx::trap(QStringLiteral("35 - "), [this] {
        // Tab 3 is the Graphs tab and tab 2 the Gauges tab; on any other main tab the entry does
        // nothing.
        if (SSTab1->Tab() == 3) {
            // The hook is tested before the call because calling an empty std::function throws.
            if (graphPopupConfigure()) graphPopupConfigure()();
            return;
        }
        if (SSTab1->Tab() != 2) return;
        haltflag = true;
        const Form9& list = theForm9();
        // Any count other than 4 is taken as 8 here, whereas Delete Gauge hands num_gauges on
        // unchanged and does nothing when it is neither.
        const double layout = list.num_gauges == kGauge4PerPage ? kGauge4PerPage : kGauge8PerPage;
        double slot = layout == kGauge4PerPage ? theform4().ndx1 : theform4().ndx2;
        // Used purely as a range check: the dialog gets the slot number, not the view.
        if (!slotFromVariables(layout, slot)) return;
        // The dialog presets its gauge type and units from the slot.
        configuregauge(slot);
    });
}

void form1::mnuDeleteGauge_Click() {
    kx::trap(QStringLiteral("37 - "), [] {
        const Form9& list = theForm9();
        const double slot = list.num_gauges == kGauge4PerPage ? theform4().ndx1 : theform4().ndx2;
        const std::optional<GaugeSlotView> v = slotFromVariables(list.num_gauges, slot);
        if (!v) return;
        const ItemRef item = *ItemRef::gauge(v->layout(), v->slot());
        // When the deletion is refused, the gauge type, the twin and the change flag must stay as
        // they are too, so nothing below may run.
        if (!emptySlot(item)) return;
        // emptySlot() has hidden the dials, so without this a slot that showed a dial would be
        // left with no display.
        v->readout()->setVisible(true);
        // An empty slot is a readout: kept as a dial, it would come back with
        // its old caption at the next redisplay.
        *item.gaugeType() = GaugeDigital;
        // The twin in the other layout goes with it, as a readout.
        if (const std::optional<ItemRef> twin = item.twin()) {
            // The result is not tested, because the first call has already got past the hold on
            // the pages. The twin's readout is not shown, as its layout is not on screen.
            emptySlot(*twin);
            *twin->gaugeType() = GaugeDigital;
        }
        cfgchanged = true;
    });
}

// ---- wiring ----------------------------------------------------------------------------

void form1::countBoxClick(int p) {
    const std::optional<GaugePageView> page = GaugePageView::of(*this, p);
    if (!page) return;
    // The page's count changed by the user marks the configuration changed.
    const double before = GaugesPerPage[p];
    // The page number has been checked above, so the default branch stands for the last page.
    switch (p) {
        case 0: Combo1_Click(); break;
        case 1: Combo2_Click(); break;
        case 2: Combo3_Click(); break;
        case 3: Combo4_Click(); break;
        default: Combo5_Click(); break;
    }
    // The count is compared after the box's handler has run: going from 4 to 8 marks the
    // configuration, picking 4 again does not. setGaugeCount() calls the same handlers directly,
    // so a count set from code is not marked here.
    if (GaugesPerPage[p] != before) cfgchanged = true;
}

// Meant to run once, after the form's controls exist: a second call would add another filter and
// another connection to each control, and every click would be handled twice.
void form1::connectGaugeHandlers() {
    // Gives each handler the same scope and error guard. It is a local object, so the connections
    // capture it by value; a reference would dangle once this method returns.
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    for (int s = 0; s < kGauge4Slots; ++s) {
        // installEventFilter() does not take ownership, so the label is made the filter's parent
        // and deletes it. The slot number is captured by value because the loop variable changes.
        Label9[s]->installEventFilter(new ReadoutMouse(Label9[s], [this, run, s](int16_t b, int16_t k, float x, float y) {
            run([=, this] { Label9_MouseUp(s, b, k, x, y); });
        }));
        connect(Command1[s], &QPushButton::clicked, this, [this, run, s] { run([this, s] { Command1_Click(s); }); });
        connect(Command6[s], &QPushButton::clicked, this, [this, run, s] { run([this, s] { Command6_Click(s); }); });
        using Dial = void (form1::*)(int, int16_t, int16_t, float, float);
        const std::pair<kx::AGauge*, Dial> dials[] = {{Tachometer[s], &form1::Tachometer_MouseDown},
                                                      {Speedometer[s], &form1::Speedometer_MouseDown},
                                                      {MultiPurpose[s], &form1::MultiPurpose_MouseDown},
                                                      {Temperature[s], &form1::Temperature_MouseDown}};
        for (const auto& dial : dials) {
            // Copied out of the table, which is local to this pass of the loop, while the
            // connection lives on.
            const Dial h = dial.second;
            connect(dial.first, &kx::AGauge::MouseDown, this, [this, run, s, h](int b, int k, float x, float y) {
                // The signal delivers plain ints and the handlers take 16-bit values, hence the
                // casts.
                run([=, this] { (this->*h)(s, int16_t(b), int16_t(k), x, y); });
            });
        }
    }
    // The same wiring for the eight-gauge layout, over its own larger set of slots and its own
    // control arrays.
    for (int s = 0; s < kGauge8Slots; ++s) {
        Label10[s]->installEventFilter(
            new ReadoutMouse(Label10[s], [this, run, s](int16_t b, int16_t k, float x, float y) {
                run([=, this] { Label10_MouseUp(s, b, k, x, y); });
            }));
        connect(Command2[s], &QPushButton::clicked, this, [this, run, s] { run([this, s] { Command2_Click(s); }); });
        connect(Command7[s], &QPushButton::clicked, this, [this, run, s] { run([this, s] { Command7_Click(s); }); });
        using Dial = void (form1::*)(int, int16_t, int16_t, float, float);
        const std::pair<kx::AGauge*, Dial> dials[] = {{Tach2[s], &form1::Tach2_MouseDown},
                                                      {Speed2[s], &form1::Speed2_MouseDown},
                                                      {Multi2[s], &form1::Multi2_MouseDown},
                                                      {temp2[s], &form1::temp2_MouseDown}};
        for (const auto& dial : dials) {
            const Dial h = dial.second;
            connect(dial.first, &kx::AGauge::MouseDown, this, [this, run, s, h](int b, int k, float x, float y) {
                run([=, this] { (this->*h)(s, int16_t(b), int16_t(k), x, y); });
            });
        }
    }
    // activated is emitted for a choice made by the user, even of the entry already selected, and
    // not when code sets the text. That keeps counts set from code out of countBoxClick().
    for (int p = 0; p < kPages; ++p)
        connect(gaugeCountBox(p), &QComboBox::activated, this, [this, run, p] { run([this, p] { countBoxClick(p); }); });

    using Menu = void (form1::*)();
    const std::pair<QAction*, Menu> entries[] = {
        {mnuTachometer, &form1::mnuTachometer_Click},     {mnuSpeedometer, &form1::mnuSpeedometer_Click},
        {mnuMultiPurpose, &form1::mnuMultiPurpose_Click}, {mnuTemperature, &form1::mnuTemperature_Click},
        {mnuDigitalGauge, &form1::mnuDigitalGauge_Click}, {mnu2Tachometer, &form1::mnu2Tachometer_Click},
        {mnu2Speedometer, &form1::mnu2Speedometer_Click}, {mnu2MultiPurpose, &form1::mnu2MultiPurpose_Click},
        {mnu2Temperature, &form1::mnu2Temperature_Click}, {mnuConfigure2, &form1::mnuConfigure2_Click},
        {mnuDeleteGauge, &form1::mnuDeleteGauge_Click}};
    for (const auto& entry : entries) {
        const Menu h = entry.second;
        // triggered is not emitted by setChecked(), so moving the check marks inside the kind
        // commands does not start those commands again.
        connect(entry.first, &QAction::triggered, this, [this, run, h] { run([this, h] { (this->*h)(); }); });
    }

    // The category entries open the gauge item list when listtarget names it.
    ItemDialogs& d = itemDialogs();
    d.gaugeBox = [] { return theForm9().GaugeItemEntry; };
    // Unlike the connections, these hooks are not tied to the form's lifetime. This one captures
    // the form, which therefore has to outlive its use.
    d.preselectGauge = [this] {
        Form9& list = theForm9();
        // The slot comes from the same variables that noteSlot() fills, so the list preselects the
        // item of the slot whose popup was opened.
        double slot = list.num_gauges == kGauge4PerPage ? theform4().ndx1 : theform4().ndx2;
        getgaugecheck(slot);
    };
    d.showGauge = [](const QString& caption) {
        Form9& list = theForm9();
        list.setWindowTitle(caption);
        list.Show();
    };
}

}  // namespace korvexa
