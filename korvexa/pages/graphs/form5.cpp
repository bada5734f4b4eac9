/*
 * Edits the four axes of one graph page: the item, the Y limits and the units. fillFrom loads the
 * rows from the model and sets page_, which the handlers then work on. Enable, Auto and typed
 * limits stay in the controls until OK checks them with rowsAcceptable and stores them with apply,
 * while units and Default write to the model at once. The rebuild after the user's OK waits for
 * afterModal, since with a vehicle connected it enters the graph loop. Called outside the modal
 * dialog, OK_Click only reloads and rebuilds the page on show.
 */
#include "korvexa/forms/form5.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "platform/controls/commondialog.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

const QString kCheckTitle = QStringLiteral("Check Min/Max");

using kx::dialogFont;

// Column title with a fixed height of 255 twips; the caller gives left, top and width.
QLabel* heading(QWidget* parent, const QString& text, double l, double t, double w) {
    auto* h = kx::makeLabel(parent, QString(), text, l, t, w, 255);
    h->setFont(dialogFont(8.25, true));
    h->setAlignment(Qt::AlignCenter);
    return h;
}

// Min and Max boxes: the window colour while they take input, the menu
// colour while Auto holds them; `standard` is the style's standard palette
// (built anew at each call of standardPalette(): built once for the boxes
// set together).
void setLimitBoxState(QLineEdit* box, bool enabled, const QPalette& standard) {
    box->setEnabled(enabled);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    box->setPalette(pal);
}

// Row geometry (twips).
constexpr double kRowTop = 840;
// Row a starts at 840 + 600 * a, so the four rows begin at 840, 1440, 2040 and 2640.
constexpr double kRowStep = 600;
constexpr double kRowHeight = 375;

}  // namespace

// Reads a limit as a whole number in the signed 16-bit range. " -40 " gives -40; "1.5" and an
// empty text fail the pattern; "40000" passes it but is refused by the range test. At most six
// digits are let through, so toInt cannot overflow.
std::optional<int> limitValue(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,6}$"));
    const QString t = kx::Trim(text);
    if (!whole.match(t).hasMatch()) return std::nullopt;
    const int v = t.toInt();
    if (v < -32768 || v > 32767) return std::nullopt;
    return v;
}

// Builds the rows in their resting state: axis off, Auto on, limits locked, English. The signals
// are connected last, so setting these states runs no handler while controls are still being made.
Form5::Form5() {
    kx::makeFixedDialog(this, QStringLiteral("Form5"), QStringLiteral("Graph Configure"), 9075, 3990);
    const QFont plain = dialogFont(9.75);

    Frame1 = kx::makeFrame(this, QStringLiteral("Frame1"), QStringLiteral("Graph Options"), 120, 60, 8835, 3300);
    Frame1->setFont(dialogFont(9.75, true));

    heading(Frame1, QStringLiteral("Enable"), 60, 540, 720);
    heading(Frame1, QStringLiteral("Item"), 2040, 540, 2400);
    heading(Frame1, QStringLiteral("Y-Axis Scaling"), 4560, 300, 2280);
    heading(Frame1, QStringLiteral("Auto"), 4500, 560, 600);
    heading(Frame1, QStringLiteral("Min"), 5160, 560, 780);
    heading(Frame1, QStringLiteral("Max"), 6000, 560, 780);
    heading(Frame1, QStringLiteral("English"), 6900, 560, 900);
    heading(Frame1, QStringLiteral("Metric"), 7800, 560, 900);

    // Addresses of the members, so that the loop below can fill the four frame pointers by row
    // number.
    QGroupBox** frames[4] = {&Frame2, &Frame3, &Frame4, &Frame5};
    const QPalette standard = style()->standardPalette();
    for (int a = 0; a < 4; ++a) {
        const double top = kRowTop + a * kRowStep;
        Check1[a] = kx::makeControl<QCheckBox>(Frame1, QStringLiteral("Check1_%1").arg(a), 300, top + 60, 255, 255);
        Command5[a] = kx::makeButton(Frame1, QStringLiteral("Command5_%1").arg(a), QStringLiteral("Select Item"), 720,
                                     top, 1215, kRowHeight);
        Command5[a]->setFont(plain);
        Text9[a] = kx::makeControl<QLineEdit>(Frame1, QStringLiteral("Text9_%1").arg(a), 2040, top, 2400, kRowHeight);
        // The name is only shown here, never typed: no frame, no focus and the button colour make
        // the box look like a label. Text comes from fillFrom or from the item list.
        Text9[a]->setReadOnly(true);
        Text9[a]->setFrame(false);
        Text9[a]->setFocusPolicy(Qt::NoFocus);
        Text9[a]->setFont(plain);
        QPalette face = Text9[a]->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        Text9[a]->setPalette(face);
        Check2[a] = kx::makeControl<QCheckBox>(Frame1, QStringLiteral("Check2_%1").arg(a), 4680, top + 60, 255, 255);
        Check2[a]->setChecked(true);
        for (int k = 0; k < 2; ++k) {
            // Limits lie in pairs, Min before Max: row 2 has Text1[4] and Text1[5].
            QLineEdit*& box = Text1[2 * a + k];
            box = kx::makeControl<QLineEdit>(Frame1, QStringLiteral("Text1_%1").arg(2 * a + k), 5160 + k * 840, top,
                                             780, kRowHeight);
            box->setFont(plain);
            setLimitBoxState(box, false, standard);
        }
        QGroupBox*& f = *frames[a];
        // Radio buttons with the same parent exclude one another, so each row needs a frame of its
        // own; in a shared one, choosing Metric on one axis would switch off the choice on
        // another.
        f = kx::makeControl<QGroupBox>(Frame1, QStringLiteral("Frame%1").arg(a + 2), 6900, top - 60, 1800,
                                       kRowHeight + 120);
        f->setFlat(true);
        f->setStyleSheet(QStringLiteral("QGroupBox { border: 0; }"));
        English[a] = kx::makeControl<QRadioButton>(f, QStringLiteral("English_%1").arg(a), 360, 90, 300, 255);
        Metric[a] = kx::makeControl<QRadioButton>(f, QStringLiteral("Metric_%1").arg(a), 1260, 90, 300, 255);
        English[a]->setChecked(true);
        // Locked because the Enable box starts unticked; Check1_Click unlocks it.
        f->setEnabled(false);
    }

    OK = kx::makeButton(this, QStringLiteral("OK"), QStringLiteral("OK"), 2400, 3480, 1095, 375);
    OK->setDefault(true);
    Default = kx::makeButton(this, QStringLiteral("Default"), QStringLiteral("Default"), 3990, 3480, 1095, 375);
    Default->setToolTip(QStringLiteral("Default = Blank"));
    Help = kx::makeButton(this, QStringLiteral("Help"), QStringLiteral("Help"), 5580, 3480, 1095, 375);
    Cancel = kx::makeButton(this, QStringLiteral("Cancel"), QStringLiteral("Cancel"), 7200, 3480, 1095, 375);
    // Cancel has no visible button; the Escape key still reaches Cancel_Click through reject().
    Cancel->setVisible(false);
    for (QPushButton* b : {OK, Default, Help, Cancel}) b->setFont(plain);

    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    for (int a = 0; a < 4; ++a) {
        connect(Check1[a], &QCheckBox::toggled, this, [this, run, a] { run([this, a] { Check1_Click(a); }); });
        connect(Check2[a], &QCheckBox::toggled, this, [this, run, a] { run([this, a] { Check2_Click(a); }); });
        connect(Command5[a], &QPushButton::clicked, this, [this, run, a] { run([this, a] { Command5_Click(a); }); });
        // Changing the units toggles both buttons of the pair. Only the one going on acts, so
        // units() runs once per change.
        connect(English[a], &QRadioButton::toggled, this, [this, run, a](bool on) {
            if (on) run([this, a] { English_Click(a); });
        });
        connect(Metric[a], &QRadioButton::toggled, this, [this, run, a](bool on) {
            if (on) run([this, a] { Metric_Click(a); });
        });
    }
    connect(OK, &QPushButton::clicked, this, [this, run] { run([this] { OK_Click(); }); });
    connect(Default, &QPushButton::clicked, this, [this, run] { run([this] { Default_Click(); }); });
    connect(Help, &QPushButton::clicked, this, [this, run] { run([this] { Help_Click(); }); });
    connect(Cancel, &QPushButton::clicked, this, [this, run] { run([this] { Cancel_Click(); }); });
}

Form5& theForm5() { return kx::formInstance<Form5>(); }

// Row 0 is Frame2 and row 3 is Frame5. The index is not checked and must be 0 to 3.
QGroupBox* Form5::unitsFrame(int a) const {
    const QGroupBox* const frames[4] = {Frame2, Frame3, Frame4, Frame5};
    return const_cast<QGroupBox*>(frames[a]);
}

// Replaces QDialog's own reject, so that dismissing the dialog also restores the rows and the halt
// flag.
void Form5::reject() { Cancel_Click(); }

// Settles at each showing what may be changed: while the pages are held, neither Enable nor Select
// Item can be used. Otherwise Select Item follows the Enable tick.
void Form5::showEvent(QShowEvent* e) {
    const bool held = pagesHeld();
    for (int a = 0; a < 4; ++a) {
        Check1[a]->setEnabled(!held);
        Command5[a]->setEnabled(!held && Check1[a]->isChecked());
    }
    QDialog::showEvent(e);
}

// Runs on any change of the tick, whether by the user, by fillFrom or by Form10 refusing an item.
void Form5::Check1_Click(int a) {
    kx::trap(
        QStringLiteral("5 - 1 - "),
        [this, a] {
            if (Check1[a]->isChecked()) {
                Command5[a]->setEnabled(true);
                unitsFrame(a)->setEnabled(true);
                return;
            }
            Command5[a]->setEnabled(false);
            // Units of an axis without an item mean nothing.
            unitsFrame(a)->setEnabled(false);
            // Only the shown name goes; the model keeps the item until apply. Ticking the box
            // again does not bring the name back, so OK then refuses the row until an item is
            // selected.
            Text9[a]->clear();
            // OK takes the axis off the page; Cancel keeps it.
            if (!filling_) untickedByUser_[a] = true;
        },
        kx::ErrorText::NumberOnly);
}

// Going to Auto empties both limit boxes. Leaving Auto only unlocks them, so the user starts from
// blank limits.
void Form5::Check2_Click(int a) {
    kx::trap(
        QStringLiteral("5 - 2 - "),
        [this, a] {
            const bool automatic = Check2[a]->isChecked();
            const QPalette standard = style()->standardPalette();
            for (int k = 0; k < 2; ++k) {
                QLineEdit* box = Text1[2 * a + k];
                setLimitBoxState(box, !automatic, standard);
                if (automatic) box->clear();
            }
        },
        kx::ErrorText::NumberOnly);
}

// Blanks the limits of the whole page and stores 0 for them at once; page 3 covers entries 24 to
// 31. The Auto ticks stay as they are. A following OK stores -9999 for boxes left blank.
void Form5::Default_Click() {
    kx::trap(
        QStringLiteral("5 - 3 - "),
        [this] {
            const int p = page_;
            if (p < 0 || p >= kPages) return;
            for (int k = 0; k < 8; ++k) {
                Text1[k]->clear();
                graphminmax[8 * p + k] = 0;
            }
        },
        kx::ErrorText::NumberOnly);
}

void Form5::Help_Click() {
    kx::trap(
        QStringLiteral("5 - 4 - "),
        [] {
            kx::CommonDialog& d = theForm6().CommonDialog2;
            // ShowHelp takes no arguments, so file, context and command have to be set on the
            // dialog object first.
            d.HelpFile = programHelpFile();
            d.HelpContext = 8040;
            d.HelpCommand = kx::cdlHelpContext;
            d.ShowHelp();
        },
        kx::ErrorText::NumberOnly);
}

// The units of axis a: the flag, and when the axis holds an item its unit
// text in those units. The unit is asked for scale-only, so nothing goes to
// the vehicle, connected or not; the flag and the unit change together, and
// neither when the control gives no record.
void Form5::units(int a, double flag) {
    const int p = page_;
    if (p < 0 || p >= kPages) return;
    const int n = 4 * p + a;
    const QString& code = graphitems[p][a][0];
    // Without an item there is no unit text to look up, so the flag alone is kept for the item
    // chosen later.
    if (code.isEmpty()) {
        graphengmet[n] = flag;
        return;
    }
    const std::optional<double> c = numericValue(code);
    // A code that is no number, or lies outside 32 bits, must not reach the cast below, whose
    // result would be undefined.
    if (!c || *c < -2147483648.0 || *c > 2147483647.0) return;
    const std::optional<double> raw = numericValue(graphitems[p][a][1]);
    // Only the unit of the record is used, so a raw value that is missing or out of range may
    // stand as 0.
    const int32_t r = raw && *raw >= -2147483648.0 && *raw <= 2147483647.0 ? int32_t(*raw) : 0;
    const std::optional<ParameterRecord> rec = quorinClient().decodeRecord(int32_t(flag), int32_t(*c), true, r);
    if (!rec) return;
    graphengmet[n] = flag;
    graphunits[n] = rec->unit;
}

// A flag of 1 means English and 0 means Metric, here and in graphengmet.
void Form5::English_Click(int a) {
    kx::trap(QStringLiteral("5 - 6 - "), [this, a] { units(a, 1.0); }, kx::ErrorText::NumberOnly);
}

void Form5::Metric_Click(int a) {
    kx::trap(QStringLiteral("5 - 5 - "), [this, a] { units(a, 0.0); }, kx::ErrorText::NumberOnly);
}

void Form5::Command5_Click(int a) {
    kx::trap(
        QStringLiteral("5 - 13 - "),
        [a, this] {
            form1& f = theform1();
            // Set before the menu opens, because Form10 reads tndx to know which axis gets the
            // picked item.
            tndx = a;
            f.mnuItemList->menuAction()->setVisible(true);
            f.mnuItemList->menuAction()->setEnabled(true);
            kx::setEnabled({f.mnuDeleteItem, f.mnuConfigureItem, f.mnuHelp2}, false);
            listtarget = 10.0;
            kx::ui().popupMenu(f.mnuChoose3);
        },
        kx::ErrorText::NumberOnly);
}

void Form5::Cancel_Click() {
    kx::trap(
        QStringLiteral("5 - 12 - "),
        [this] {
            // Leaving the dialog this way also ends a running playback.
            if (playstate == PlayState::Playing) playstate = PlayState::Stopped;
            Hide();
            // Enable and Auto were only staged: the rows show the model again.
            fillFrom(page_);
            // Connected, the graph loop that the Setup button stopped carries on.
            if (vehicleConnected()) haltflag = false;
        },
        kx::ErrorText::NumberOnly);
}

// Loads page p into the rows and makes it the page being edited; a page out of range leaves the
// dialog as it was. The order matters: names come before the Enable ticks and limits before the
// Auto ticks, because the ticks are worked out from those texts.
void Form5::fillFrom(int p) {
    if (p < 0 || p >= kPages) return;
    page_ = p;
    // While this is set, Check1_Click does not take an unticking for the user's. Otherwise filling
    // an empty row would make the next OK remove its item.
    filling_ = true;
    // Drops the flag on leaving the function, also when an exception ends the filling.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{filling_};
    for (bool& u : untickedByUser_) u = false;
    for (QLineEdit* box : Text1) box->clear();
    // A stored -9999 shows as an empty box and 0 shows as "0". Page 2 reads entries 16 to 23.
    for (int j = 0; j < 8; ++j) Text1[j]->setText(limitText(graphminmax[8 * p + j]));
    for (int k = 0; k < 4; ++k) Text9[k]->setText(graphnames[4 * p + k]);
    for (int k = 0; k < 4; ++k) Check1[k]->setChecked(!Text9[k]->text().isEmpty());
    // The units each axis of this page is in. Only the options change: the
    // model already holds these units.
    for (int k = 0; k < 4; ++k) {
        // Unblocked, the change would run English_Click or Metric_Click, which ask the control for
        // the unit and write to the model.
        const QSignalBlocker english(English[k]), metric(Metric[k]);
        (graphengmet[4 * p + k] == 0.0 ? Metric[k] : English[k])->setChecked(true);
    }
    // Box by box, so that the Max box decides.
    for (int j = 0; j < 8; ++j) Check2[j / 2]->setChecked(Text1[j]->text().isEmpty());
}

// Checks the rows without storing anything and stops at the first fault. Limits are checked on
// rows that are not enabled too; only Auto rows are passed over.
bool Form5::rowsAcceptable() {
    auto refuse = [](const QString& text, const QString& title) {
        // The halt stays on after a refusal; a later Cancel or rebuild clears it when connected.
        haltflag = true;
        kx::ui().msgBox(text, kx::vbOKOnly, title);
        return false;
    };
    for (int a = 0; a < 4; ++a) {
        if (Check2[a]->isChecked()) continue;
        const QString lo = kx::Trim(Text1[2 * a]->text());
        const QString hi = kx::Trim(Text1[2 * a + 1]->text());
        // Two blank boxes are accepted and stored as -9999. One blank box is not: "10" with an
        // empty Max gets the maximum message.
        if (lo.isEmpty() && hi.isEmpty()) continue;
        // Whole numbers only, so "1.5" gets this message as well.
        const std::optional<int> min = limitValue(lo);
        if (!min) {
            Text1[2 * a]->setFocus();
            return refuse(QStringLiteral("A value is not numeric, enter new minimum value"), kCheckTitle);
        }
        const std::optional<int> max = limitValue(hi);
        if (!max) {
            Text1[2 * a + 1]->setFocus();
            return refuse(QStringLiteral("A value is not numeric, enter new maximum value"), kCheckTitle);
        }
        // Equal limits pass: 50 and 50 are accepted, 50 and 49 are not.
        if (*max < *min) {
            Text1[2 * a + 1]->setFocus();
            return refuse(QStringLiteral("Minimum value can not be larger than maximum value"), kCheckTitle);
        }
    }
    // Looked at only after the limits of the four rows have passed.
    for (int a = 0; a < 4; ++a)
        if (Check1[a]->isChecked() && Text9[a]->text().isEmpty())
            return refuse(QStringLiteral("There is an axis enabled but no item selected"),
                          QStringLiteral("Empty Axis"));
    return true;
}

// The rows into the model of the page the dialog edits: the axes switched
// off lose their item, the Auto boxes and the limits (-9999 for automatic
// scaling or an empty box).
void Form5::apply() {
    const int p = page_;
    if (p < 0 || p >= kPages) return;
    for (int a = 0; a < 4; ++a) {
        // Two limits belong to a slot: axis 2 of page 1 is slot 6, with its limits in entries 12
        // and 13.
        const int s = 4 * p + a;
        if (!Check1[a]->isChecked()) {
            // Off the graph; switched off by the user, the axis loses its item.
            const ItemRef item = *ItemRef::graph(p, a);
            if (untickedByUser_[a]) {
                // The count of picks drops only when clearItem reports true, so an axis is not
                // counted off twice.
                if (item.clearItem()) graphpicks[p] -= 1;
            } else {
                // The row was loaded without a name, so code and raw value are kept and only the
                // name is blank. The drawing code goes by the names and leaves such an axis out.
                item.setItem(item.code(), item.raw(), QString());
            }
        }
        const bool automatic = Check2[a]->isChecked();
        // Tested after the removal above; an axis without a name keeps its former Auto setting.
        if (!graphnames[s].isEmpty()) graphauto[s] = automatic ? 1.0 : 0.0;
        for (int k = 0; k < 2; ++k) {
            const std::optional<int> v = automatic ? std::nullopt : limitValue(Text1[2 * a + k]->text());
            graphminmax[2 * s + k] = v ? double(*v) : -9999;
        }
        untickedByUser_[a] = false;
    }
}

// Opens its own HandlerScope because other windows call it directly and not through the wrapper in
// the constructor.
void Form5::OK_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("5 - 7 - "), [this] {
        // Both conditions are needed to tell the user's click from a call by another window.
        if (inModalShow() && Visible()) {
            // The user's OK: nothing is applied unless every row passes.
            if (!rowsAcceptable()) return;
            // Set only once the rows have passed, so a refused OK does not mark the configuration
            // as changed.
            cfgchanged = true;
            apply();
            Hide();
            rebuildPending_ = true;  // once the modal loop has ended
            return;
        }
        // Called by other windows: a rebuild from the model, which changes
        // nothing of the configuration.
        const int p = theform1().SSTab4->Tab();
        if (p < 0 || p >= kPages) return;
        // Also moves page_ to the tab on show and throws away anything staged in the rows.
        fillFrom(p);
        rebuild(p);
    });
}

void Form5::afterModal() {
    if (!rebuildPending_) return;
    // Cleared before the rebuild, so that a second call arriving during the graph loop does not
    // start another one.
    rebuildPending_ = false;
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("5 - 7 - "), [this] { rebuild(page_); });
}

// The graph of page p afresh from its model: the point index back to 0, the
// control reset, the item counts (this page's recounted, the others 0), the
// set-up; connected, the graph loop.
void Form5::rebuild(int p) {
    form1& f = theform1();
    graphpoint = 0;
    kx::Pesgoa* g = GraphPageView::of(f, p)->graph();
    // The control goes back to its base settings first, as newgraph only sets the axes that have a
    // name.
    resetForBuild(g);
    g->call(112);
    g->setProperty(14, QVariant(false));
    // getCase does nothing for a page whose count is 0, so the other pages stay undrawn there
    // until they are counted again.
    for (double& c : graphcount) c = 0;
    graphcount[p] = namedAxes(p);
    // The count is passed by reference: newgraph may set it to the number of the last named axis's
    // curve plus one.
    if (graphcount[p] != 0) newgraph(p, graphcount[p]);
    if (vehicleConnected()) {
        // Both flags have to be down before the loop starts; with haltflag still set from a
        // refused OK, CreateGraph2 would return without adding a point.
        f.exitbool = false;
        haltflag = false;
        f.realGraph();
    }
}

}  // namespace korvexa
