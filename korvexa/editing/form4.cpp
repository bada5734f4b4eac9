/*
 * Runs the dialog that configures one item: gauge type, units, update speed, and upper and lower
 * alarm limits with their sounds. An opener such as configuregauge finds the item, and openItem
 * keeps it in target_ and copies its settings into the controls. OK writes the controls back
 * through withTwin, so that the item's twin gets the same values. Two things are stored earlier
 * and therefore outlast Cancel: units, as soon as an option takes the focus, and a sound chosen
 * with Browse. Activation raises haltflag; OK and Cancel both lower it before the page underneath
 * runs again.
 */
#include "korvexa/forms/form4.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "korvexa/files/log/playback_display.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/item_config.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

using kx::dialogFont;

// The dialog's buttons leave Enter to OK, whichever has the focus.
constexpr kx::FocusEnter kEnterToDefault = kx::FocusEnter::LeftToDefault;

// A caption wider than its control's designed width widens the control to
// the right, so that no caption is cut off in the fonts at hand.
void fitCaptions(QWidget* dialog) {
    // findChildren searches the whole tree, so captions inside the frames are reached as well.
    // Text boxes, buttons and frames are skipped and keep their designed width. A control is never
    // made narrower.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w)) continue;
        const int wanted = w->sizeHint().width();
        if (wanted > w->width()) w->resize(wanted, w->height());
    }
}

// Speed code of the options: 1 x slow + 2 x medium + 4 x fast.
double speedCode(const form4& d) {
    // The three options share one frame, so at most one is checked and the sum is simply its
    // weight: Medium gives 0 + 2 + 0 = 2. showSpeed reads the same codes back.
    return 1.0 * d.slow->isChecked() + 2.0 * d.medium->isChecked() + 4.0 * d.fast->isChecked();
}

// A limit the user left unticked is not kept: the item's alarm on that side
// is off.
QString armedLimit(const QCheckBox* box, const QLineEdit* text) {
    // An empty text is the stored form of "off", and openItem ticks a box only when its limit is
    // not empty. With "90" typed but the box unticked, an empty limit is stored and the box opens
    // unticked next time.
    return box->isChecked() ? text->text() : QString();
}

// The gauge kind of a slot after OK: the analog dial of the kind chosen, or
// the digital readout.
void applyKind(const form4& d, const ItemRef& slot) {
    // The view is dereferenced unchecked, so the item must be a gauge; ConfigOK_Click tests
    // isGauge() before it calls this.
    const GaugeSlotView v = *GaugeSlotView::of(slot.layout(), slot.slot());
    if (d.analog->isChecked()) {
        // analogkind is shared state, set by openItem when the stored kind is a dial. A value
        // outside the dial range leaves both the slot's display and its stored type as they were.
        if (analogkind < GaugeTachometer || analogkind > GaugeMultiPurpose) return;
        kx::AGauge* dial = v.dial(analogkind);
        dial->setVisible(true);
        dial->setCaption(v.caption()->text());
        // The twin gets only the stored type. The controls shown and hidden here belong to this
        // slot alone.
        withTwin(slot, [](const ItemRef& i) { *i.gaugeType() = analogkind; });
        for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k)
            if (k != analogkind) v.dial(k)->setVisible(false);
        v.readout()->setVisible(false);
    } else if (d.digital->isChecked()) {
        // The type is stored even when no dial is showing. In that case the loop finds nothing to
        // replace and the slot's controls stay as they are.
        withTwin(slot, [](const ItemRef& i) { *i.gaugeType() = GaugeDigital; });
        for (int k : {GaugeTachometer, GaugeSpeedometer, GaugeMultiPurpose, GaugeTemperature}) {
            if (!kx::Visible(v.dial(k))) continue;
            v.dial(k)->setVisible(false);
            v.readout()->setVisible(true);
            // In the eight-gauge layout the slot's setup and help buttons come back together with
            // the readout.
            if (slot.layout() == kGauge8PerPage) {
                v.setupButton()->setVisible(true);
                v.helpButton()->setVisible(true);
            }
            // At most one dial is expected to show in a slot, so the search ends at the first
            // visible one.
            break;
        }
    }
}

}  // namespace

form4::form4() {
    kx::makeFixedDialog(this, QStringLiteral("form4"), QStringLiteral("Configure Item"), 7050, 4095);
    setFont(dialogFont(9.75));

    // Radio buttons exclude each other among children of the same parent. The frames therefore
    // keep type, units and speed as three separate choices; an option moved onto the dialog itself
    // would drop out of its group.
    Frame3 = kx::makeFrame(this, "Frame3", QStringLiteral("Gauge Type"), 120, 240, 2175, 1335);
    analog = kx::makeOption(Frame3, "analog", QStringLiteral("Analog"), 360, 480, 1335, 240);
    digital = kx::makeOption(Frame3, "digital", QStringLiteral("Digital (default)"), 360, 960, 1695, 240);
    Frame1 = kx::makeFrame(this, "Frame1", QStringLiteral("Units Displayed"), 2400, 240, 2175, 1335);
    english = kx::makeOption(Frame1, "english", QStringLiteral("English (default)"), 240, 480, 1815, 240);
    metric = kx::makeOption(Frame1, "metric", QStringLiteral("Metric"), 240, 960, 1575, 240);
    english->setChecked(true);
    Frame2 = kx::makeFrame(this, "Frame2", QStringLiteral("Update Speed"), 4680, 240, 2175, 1335);
    fast = kx::makeOption(Frame2, "fast", QStringLiteral(" Fast (default)"), 480, 480, 1575, 225);
    medium = kx::makeOption(Frame2, "medium", QStringLiteral("Medium"), 480, 720, 1575, 225);
    slow = kx::makeOption(Frame2, "slow", QStringLiteral("Slow"), 480, 960, 1455, 225);
    fast->setChecked(true);

    Frame4 = kx::makeFrame(this, "Frame4", QStringLiteral("Alarm Levels"), 120, 1680, 6735, 1695);
    Label1 = kx::makeLabel(Frame4, "Label1", QStringLiteral("Enable"), 120, 360, 495, 255);
    Label1->setFont(dialogFont(8.25));
    Check1 = kx::makeControl<QCheckBox>(Frame4, "Check1", 240, 600, 255, 255);
    Label2 = kx::makeLabel(Frame4, "Label2", QStringLiteral("Upper:"), 720, 600, 735, 255);
    Text1 = kx::makeControl<QLineEdit>(Frame4, "Text1", 1440, 480, 1335, 375);
    Label4 = kx::makeLabel(Frame4, "Label4", QStringLiteral("Sound:"), 3000, 600, 735, 255);
    Text3 = kx::makeControl<QLineEdit>(Frame4, "Text3", 3720, 480, 1455, 375);
    Command1[0] =
        kx::makeButton(Frame4, "Command1(0)", QStringLiteral("Browse"), 5400, 480, 1215, 375, kEnterToDefault);
    Check2 = kx::makeControl<QCheckBox>(Frame4, "Check2", 240, 1200, 255, 255);
    Label3 = kx::makeLabel(Frame4, "Label3", QStringLiteral("Lower:"), 720, 1200, 735, 255);
    Text2 = kx::makeControl<QLineEdit>(Frame4, "Text2", 1440, 1080, 1335, 375);
    Label5 = kx::makeLabel(Frame4, "Label5", QStringLiteral("Sound:"), 3000, 1200, 735, 255);
    Text4 = kx::makeControl<QLineEdit>(Frame4, "Text4", 3720, 1080, 1455, 375);
    for (QLineEdit* t : {Text1, Text2, Text3, Text4}) t->setFont(dialogFont(8.25));
    Text3->setReadOnly(true);
    Text4->setReadOnly(true);
    // The lower Browse button sits on the dialog itself, over the frame's lower row.
    Command1[1] = kx::makeButton(this, "Command1(1)", QStringLiteral("Browse"), 5520, 2760, 1215, 375, kEnterToDefault);
    // The lower Browse button must be listed by itself, because disabling Frame4 does not reach a
    // control that is not its child. Its place still matches the frame's grid: 5520 - 120 = 5400
    // is the upper button's column, and 2760 - 1680 = 1080 is the row of the lower sound box.
    kx::setEnabled({Frame4, Label1, Check1, Label2, Text1, Label4, Text3, Command1[0], Check2, Label3, Text2, Label5,
                    Text4, Command1[1]},
                   false);

    ConfigOK = kx::makeButton(this, "ConfigOK", QStringLiteral("OK"), 600, 3600, 975, 375, kEnterToDefault);
    ConfigOK->setDefault(true);
    ConfigCancel =
        kx::makeButton(this, "ConfigCancel", QStringLiteral("Cancel"), 3120, 3600, 975, 375, kEnterToDefault);
    ConfigHelp = kx::makeButton(this, "ConfigHelp", QStringLiteral("Help"), 5520, 3600, 975, 375, kEnterToDefault);
    // This has to follow the creation of the controls and their fonts, since the width a caption
    // needs depends on its font.
    fitCaptions(this);

    // Each connection below captures its own copy of this wrapper, which is why it can be a local
    // of the constructor. It holds nothing but the form's pointer.
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    // toggled also fires when code changes the box, but only if the state really changes; openItem
    // makes up for the other case.
    connect(Check1, &QCheckBox::toggled, this, [this, run] { run([this] { Check1_Click(); }); });
    connect(Check2, &QCheckBox::toggled, this, [this, run] { run([this] { Check2_Click(); }); });
    // The index is captured by value, so each button keeps its own: 0 for the upper sound, 1 for
    // the lower.
    for (int i = 0; i < 2; ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, run, i] { run([this, i] { Command1_Click(i); }); });
    connect(ConfigOK, &QPushButton::clicked, this, [this, run] { run([this] { ConfigOK_Click(); }); });
    connect(ConfigCancel, &QPushButton::clicked, this, [this, run] { run([this] { ConfigCancel_Click(); }); });
    connect(ConfigHelp, &QPushButton::clicked, this, [this, run] { run([this] { ConfigHelp_Click(); }); });
    // Units are written on focus or press, not on a change of the checked state. That lets
    // openItem check an option to show the stored units without writing to the item.
    for (QWidget* w : kx::Controls{analog, english, metric}) w->installEventFilter(this);
}

form4& theform4() { return kx::formInstance<form4>(); }

// QDialog handles the activation first and its result is what is returned. Form_Activate follows
// only if takeActivation() grants it and the form is not already unloaded.
bool form4::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        const bool r = QDialog::event(e);
        if (takeActivation() && !unloaded()) {
            kx::HandlerScope scope(this);
            kx::guard([this] { Form_Activate(); });
        }
        return r;
    }
    return QDialog::event(e);
}

// A filter sees mouse presses before the widget does, even those a disabled widget would drop,
// which is why isEnabled() is tested here. Returning true for Analog keeps the press from checking
// it.
bool form4::eventFilter(QObject* watched, QEvent* e) {
    kx::HandlerScope scope(this);
    if (e->type() == QEvent::MouseButtonPress) {
        const int button = kx::vbButton(static_cast<QMouseEvent*>(e)->button());
        if (watched == analog && analog->isEnabled()) {
            kx::guard([this, button] { analog_MouseDown(button); });
            // The kind comes from the menu; the press itself selects nothing.
            return true;
        }
        // An option that already has the focus gets no FocusIn when pressed, so English is also
        // written from the press. The event then goes on, so that the button can check itself.
        if (watched == english && english->isEnabled()) kx::guard([this] { english_MouseDown(); });
    } else if (e->type() == QEvent::FocusIn) {
        if (watched == english) kx::guard([this] { english_GotFocus(); });
        else if (watched == metric) kx::guard([this] { metric_GotFocus(); });
    }
    return QDialog::eventFilter(watched, e);
}

// The dialog opens with OK in focus, so that no units option takes the focus
// (and writes its units) by itself.
void form4::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ConfigOK->setFocus(Qt::OtherFocusReason);
}

// Escape answers Cancel.
void form4::reject() {
    // The base reject() is not called: ConfigCancel_Click hides and unloads the form itself and
    // also restarts the page.
    kx::HandlerScope scope(this);
    kx::guard([this] { ConfigCancel_Click(); });
}

// ---- openers ------------------------------------------------------------------------

void form4::showAlarmTexts(const ItemRef& item) {
    // The first two boxes are the limits and the last two the sounds, each upper before lower. For
    // the lower side b is 1, which picks Text2 and, at 2 + 1 = 3, Text4. An item without such a
    // field returns null and its box is emptied.
    QLineEdit* boxes[4] = {Text1, Text2, Text3, Text4};
    for (int b = 0; b < 2; ++b) {
        const QString* limit = item.limit(b);
        const QString* sound = item.sound(b);
        boxes[b]->setText(limit ? *limit : QString());
        boxes[2 + b]->setText(sound ? *sound : QString());
    }
}

// Loads an item into the controls without writing to it. target_ has to be set first because
// showSpeed reads it. A stored gauge type outside the dial range is shown as Digital, and an item
// without a gauge type leaves those options alone.
void form4::openItem(const ItemRef& item) {
    target_ = item;
    if (item.kind() == ItemKind::Gauge4) ndx1 = item.slot();
    if (item.kind() == ItemKind::Gauge8) ndx2 = item.slot();
    (item.units() != 0 ? english : metric)->setChecked(true);
    if (const double* kind = item.gaugeType()) {
        if (*kind >= double(GaugeTachometer) && *kind <= double(GaugeMultiPurpose)) {
            analogkind = int(*kind);
            analog->setChecked(true);
        } else {
            digital->setChecked(true);
        }
    }
    showSpeed();
    showAlarmTexts(item);
    // The ticks are derived from the limit texts, so this must come after showAlarmTexts.
    Check1->setChecked(!Text1->text().isEmpty());
    Check2->setChecked(!Text2->text().isEmpty());
    // Called directly because setChecked sends no signal when the box already had that state, and
    // the row's controls could then keep the enabling of the previous item.
    Check1_Click();
    Check2_Click();
}

// Sets the dialog to Digital and Fast with those groups disabled, as long as no item is open.
// configuregauge later enables what the chosen gauge and the connection allow.
void form4StartupState() {
    form4& d = theform4();
    d.digital->setChecked(true);
    d.analog->setEnabled(false);
    d.digital->setEnabled(false);
    kx::setEnabled({d.Frame4, d.Label2, d.Label3, d.Label4, d.Label5, d.Text1, d.Text2, d.Text3, d.Text4, d.Command1[0],
                    d.Command1[1]},
                   false);
    d.fast->setChecked(true);
    kx::setEnabled({d.Frame1, d.english, d.metric, d.Frame2, d.fast, d.medium, d.slow}, false);
}

// Opens the dialog for a gauge slot. The whole body runs in one trap, so an error on the way, such
// as an item code that is not a number, ends it before the dialog is shown.
void configuregauge(double& slot) {
    kx::trap(QStringLiteral("M3 - 18 - "), [&slot] {
        form1& f = theform1();
        form4& d = theform4();
        listtarget = 9.0;
        nextform = NextForm::ConfigureItem;
        if (playstate == PlayState::Playing) {
            f.Timer1->stop();
            playstate = PlayState::Stopped;
        }
        // Both indexes first get the slot as passed in; openItem then replaces the one for the
        // layout in use with the item's own slot number.
        d.ndx1 = slot;
        d.ndx2 = slot;
        Form9& list = theForm9();
        list.ndx3 = slot;
        list.ndx = slot;
        d.Frame3->setEnabled(true);
        const int layout = list.num_gauges == 4 ? kGauge4PerPage : kGauge8PerPage;
        // Slots are numbered through all pages of a layout, so the highest one is layout * kPages
        // - 1.
        const std::optional<ItemRef> item =
            ItemRef::gauge(layout, int(kx::subscript(kx::saturate(slot), 0, layout * kPages - 1)));
        const int32_t code = int32_t(kx::clng(kx::toDouble(item->code())));
        // Must come before the enabling below: openItem may check Analog from the stored type, and
        // the test for a number has to be able to set it back to Digital.
        d.openItem(*item);
        // The control only scales: nothing goes to the vehicle. No record
        // counts as a value that is not a number.
        const std::optional<ParameterRecord> record = quorinClient().decodeRecord(1, code, true, 0);
        bool numeric = false;
        if (record) {
            try {
                kx::toDouble(record->value);
                numeric = true;
            } catch (const kx::VbError&) {
            }
        }
        if (numeric) {
            kx::setEnabled({d.analog, d.Label1, d.Frame4}, true);
        } else {
            d.analog->setEnabled(false);
            d.digital->setChecked(true);
        }
        kx::setEnabled({d.Frame4, d.digital, d.Check1, d.Check2}, true);
        const bool connectedNow = vehicleConnected();
        if (connectedNow) kx::setEnabled({d.Frame1, d.english, d.metric}, true);
        // The connection state is passed as the value, so speed options enabled by an earlier
        // opening are disabled again once no vehicle is connected.
        kx::setEnabled({d.Frame2, d.fast, d.medium, d.slow}, connectedNow);
        d.setWindowTitle(QStringLiteral("Configure ") + GaugeSlotView::of(f, layout, item->slot())->caption()->text());
        d.Show();
    });
}

// ---- events ---------------------------------------------------------------------------

void form4::Form_Activate() {
    kx::trap(
        QStringLiteral("4 - 10 - "),
        [this] {
            // The flag goes up when the dialog is activated, not when it is filled, and stays up
            // until OK or Cancel.
            haltflag = true;
            showSpeed();
        },
        kx::ErrorText::NumberOnly);
}

// The item's stored update speed: 1 slow, 2 medium, 0 or 4 fast; any other
// code leaves the options as they are.
void form4::showSpeed() {
    // With no item open, or an item that has no update speed, the options stay as they are.
    const double* speed = target_ ? target_->speed() : nullptr;
    if (!speed) return;
    if (*speed == 1) slow->setChecked(true);
    else if (*speed == 2) medium->setChecked(true);
    else if (*speed == 0 || *speed == 4) fast->setChecked(true);
}

void form4::analog_MouseDown(int Button) {
    kx::trap(
        QStringLiteral("4 - 1 - "),
        [this, Button] {
            // Other buttons open no menu, though the event filter has swallowed their press as
            // well. After the menu the focus goes to OK, so that no units option picks it up and
            // writes its units.
            if (Button != kx::vbLeftButton) return;
            kx::ui().popupMenu(theform1().mnu2Choose);
            ConfigOK->setFocus();
        },
        kx::ErrorText::NumberOnly);
}

void form4::Check1_Click() {
    kx::trap(
        QStringLiteral("4 - 2 - "),
        [this] {
            // The check box is not in the list, so it can always be ticked again. The texts are
            // kept while disabled; armedLimit is what leaves an unticked limit out.
            const bool on = Check1->isChecked();
            kx::setEnabled({Label2, Label4, Text1, Text3, Command1[0]}, on);
        },
        kx::ErrorText::NumberOnly);
}

void form4::Check2_Click() {
    kx::trap(
        QStringLiteral("4 - 3 - "),
        [this] {
            const bool on = Check2->isChecked();
            kx::setEnabled({Label3, Label5, Text2, Text4, Command1[1]}, on);
        },
        kx::ErrorText::NumberOnly);
}

void form4::Command1_Click(int Index) {
    // Any failure, the dialog's Cancel included, ends the Browse silently;
    // what was already stored stays.
    kx::trapSilently([this, Index] {
        kx::CommonDialog& d = theForm6().CommonDialog1;
        // With CancelError set, Cancel raises an error in ShowOpen. That skips everything below,
        // so neither the box nor the item changes.
        d.CancelError = true;
        d.Filter = QStringLiteral("WAV Files (*.wav)|*.wav");
        d.FilterIndex = 1;
        d.Flags = kx::cdlOFNHideReadOnly;
        d.ShowOpen();
        const int bound = int(kx::subscript(Index, 0, 1));
        lastsoundfile = d.FileName;
        (bound == 0 ? Text3 : Text4)->setText(d.FileTitle);
        if (!target_) return;
        const QString path = d.FileName;
        // Both limits are read once, before withTwin, so the item and its twin get the same pair.
        // For a gauge, browsing for the upper sound stores these limits too, ahead of OK.
        const QString upper = armedLimit(Check1, Text1);
        const QString lower = armedLimit(Check2, Text2);
        withTwin(*target_, [&](const ItemRef& item) {
            *item.sound(bound) = path;
            if (item.isGauge() && bound == 0) {
                *item.limit(0) = upper;
                *item.limit(1) = lower;
            }
        });
    });
}

// Writes to the item at once, without waiting for OK: 1 is English and 0 metric, as openItem reads
// them. Without an open item it does nothing.
void form4::setUnits(double units) {
    if (target_) withTwin(*target_, [units](const ItemRef& item) { item.units() = units; });
}

void form4::english_MouseDown() {
    kx::trap(QStringLiteral("4 - 9 - "), [this] { setUnits(1.0); }, kx::ErrorText::NumberOnly);
}

void form4::english_GotFocus() {
    kx::trap(QStringLiteral("4 - 13 - "), [this] { setUnits(1.0); }, kx::ErrorText::NumberOnly);
}

void form4::metric_GotFocus() {
    kx::trap(QStringLiteral("4 - 12 - "), [this] { setUnits(0.0); }, kx::ErrorText::NumberOnly);
}

void form4::ConfigCancel_Click() {
    kx::trap(
        QStringLiteral("4 - 6 - "),
        [this] {
            if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
            Hide();
            haltflag = false;
            // From here on only form1 and shared state are used. Keep it that way: the form has
            // just been unloaded, so its members should not be touched after this call.
            kx::unloadForm<form4>();
            // The dialog stopped the page it was opened over: connected, that
            // page runs again, as after OK.
            form1& f = theform1();
            // Only the pages on tabs 1 and 2 have something to restart. Without a vehicle, Cancel
            // leaves the page as it is.
            if (vehicleConnected()) {
                if (f.SSTab1->Tab() == 1) f.realTable();
                else if (f.SSTab1->Tab() == 2) f.realGauge();
            }
        },
        kx::ErrorText::NumberOnly);
}

void form4::ConfigHelp_Click() {
    kx::trap(QStringLiteral("4 - 7 - "), [] {
        kx::CommonDialog& d = theForm6().CommonDialog2;
        d.HelpFile = programHelpFile();
        // The help topic follows the page under the dialog, because the same dialog serves both
        // the table and the gauges.
        d.HelpContext = theform1().SSTab1->Tab() == 1 ? 6040 : 7040;
        d.HelpCommand = kx::cdlHelpContext;
        d.ShowHelp();
    });
}

void form4::ConfigOK_Click() {
    kx::trap(
        QStringLiteral("4 - 8 - "),
        [this] {
            form1& f = theform1();
            // Set before anything is written, so the configuration counts as changed even if a
            // later step fails.
            cfgchanged = true;
            const double units = english->isChecked() ? 1.0 : 0.0;
            const double speed = speedCode(*this);
            if (target_)
                withTwin(*target_, [units, speed](const ItemRef& item) {
                    item.units() = units;
                    // Some items have no update speed and return null here; their units are still
                    // stored.
                    if (double* s = item.speed()) *s = speed;
                });
            if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
            // Only gauges have dials and a readout to switch, and applyKind relies on this test.
            if (target_ && target_->isGauge()) applyKind(*this, *target_);
            if (target_) {
                // With Upper ticked at "220" and Lower unticked at "40", the limits become "220"
                // and an empty text, which turns the lower alarm off.
                const QString limits[2] = {armedLimit(Check1, Text1), armedLimit(Check2, Text2)};
                const QString sounds[2] = {Text3->text(), Text4->text()};
                withTwin(*target_, [&](const ItemRef& item) {
                    for (int b = 0; b < 2; ++b) {
                        *item.limit(b) = limits[b];
                        *item.sound(b) = sounds[b];
                    }
                });
            }
            // The flags are lowered and the dialog hidden before the page is started again below.
            // Unlike Cancel, OK does not unload the form, so target_ and the controls keep their
            // contents.
            haltflag = false;
            pendingconfig = false;
            Hide();
            // The page restarts: its live loop when connected. Without a
            // vehicle the pages are redrawn from the playback record by the
            // playback display.
            if (vehicleConnected()) {
                if (f.SSTab1->Tab() == 1) f.realTable();
                else if (f.SSTab1->Tab() == 2) f.realGauge();
            } else {
                playbackRedrawAfterConfigure();
            }
        },
        kx::ErrorText::NumberOnly);
}

}  // namespace korvexa
