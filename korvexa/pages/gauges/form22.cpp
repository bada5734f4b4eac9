/*
 * Runs the two dialogs that ask which slot of a gauge page an add, configure or delete applies to,
 * one with four buttons and one with eight. openGaugeChooser records the request in one of three
 * shared flags, labels and enables the buttons and shows the dialog for the layout in use. A click
 * on a slot button hands the slot to the item list and the Configure Item dialog, then carries out
 * the request whose flag is up. Cancel lowers the flags, unloads the dialog and calls the main
 * window's realGauge.
 */
#include "korvexa/forms/form22.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <optional>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/dialog_font.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

using kx::dialogFont;

// Top left corner of a slot button in twips, measured inside Frame1.
struct Place {
    double left, top;
};

// Slot button places: the 4-gauge chooser in two columns of two, the 8-gauge
// chooser in three columns (0-2, 3-4 top and bottom, 5-7).
const Place k4Places[4] = {{240, 240}, {240, 1200}, {3720, 240}, {3720, 1200}};
const Place k8Places[8] = {{120, 240},  {120, 1200},  {120, 2160},  {2640, 240},
                           {2640, 2160}, {5040, 240}, {5040, 1200}, {5040, 2160}};

// Runs before a new request is recorded and on Cancel, so that a request left from an earlier
// chooser cannot be carried out in place of the new one.
void withdrawRequests() {
    pendingadd = false;
    pendingconfig = false;
    pendingdelete = false;
}

// The request a slot button carries out: the first one pending, in the order
// the button tests them.
std::optional<GaugeRequest> pendingRequest() {
    if (pendingadd) return GaugeRequest::Add;
    if (pendingconfig) return GaugeRequest::Configure;
    if (pendingdelete) return GaugeRequest::Delete;
    return std::nullopt;
}

// The slot buttons a request can use: every slot for an add, a filled slot
// for a configure or a delete. While a recording holds the pages no slot
// takes an add or a delete.
void enableSlotButtons(GaugeChooser& chooser, GaugeRequest request) {
    const bool held = request != GaugeRequest::Configure && pagesHeld();
    const int layout = chooser.layout();
    for (int i = 0; i < layout; ++i) {
        // The button number becomes a slot number counted across the pages: on page 2 (counted
        // from 0) button 3 is 4 * 2 + 3 = 11 with four gauges and 8 * 2 + 3 = 19 with eight. The
        // result is dereferenced directly, so page must already be in range; openGaugeChooser
        // tests it before storing it.
        const bool filled = !ItemRef::gauge(layout, layout * chooser.page + i)->code().isEmpty();
        chooser.Command1[i]->setEnabled(!held && (filled || request == GaugeRequest::Add));
    }
}

}  // namespace

GaugeChooser::GaugeChooser(int layout) : layout_(layout) {
    const bool four = layout == kGauge4PerPage;
    setWindowTitle(four ? QStringLiteral("4 Gauge Options") : QStringLiteral("8 Gauge Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Child widgets inherit this font unless they set their own: the eight-gauge chooser's frame,
    // slot buttons and Cancel do, the four-gauge chooser's do not.
    setFont(dialogFont(9.75, !four));
    kx::setTwipsGeometry(this, 0, 0, four ? 6885 : 7710, four ? 3360 : 4350);
    setFixedSize(size());
    kx::centreOnScreen(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(dialogFont(9.75, true));
    if (four) kx::setTwipsGeometry(Label1, 240, 120, 6495, 375);
    else kx::setTwipsGeometry(Label1, 120, 120, 7455, 375);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    if (four) {
        kx::setTwipsGeometry(Frame1, 120, 600, 6615, 2055);
    } else {
        kx::setTwipsGeometry(Frame1, 120, 600, 7455, 3015);
        Frame1->setFont(dialogFont(8.25, false));
    }

    // All eight buttons are created in both choosers, so Command1 has no unset entry; those past
    // the layout stay hidden and get neither a place nor a click handler.
    for (int i = 0; i < 8; ++i) {
        Command1[i] = new QPushButton(QStringLiteral("Empty"), Frame1);
        Command1[i]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        // Qt makes push buttons in a dialog auto-default, which lets Enter press one; this turns
        // that off.
        Command1[i]->setAutoDefault(false);
        if (i >= layout) {
            Command1[i]->setVisible(false);
            continue;
        }
        const Place at = four ? k4Places[i] : k8Places[i];
        kx::setTwipsGeometry(Command1[i], at.left, at.top, four ? 2535 : 2175, 615);
        if (!four) Command1[i]->setFont(dialogFont(8.25, false));
    }

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    if (four) {
        kx::setTwipsGeometry(cmdCancel, 2640, 2880, 1215, 375);
    } else {
        kx::setTwipsGeometry(cmdCancel, 3240, 3840, 1095, 375);
        cmdCancel->setFont(dialogFont(8.25, false));
    }

    // Wraps each click handler in the same scope and guard. The connections capture it by value
    // because this local is gone by the time a click arrives.
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    for (int i = 0; i < layout; ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, run, i] { run([this, i] { Command1_Click(i); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this, run] { run([this] { cmdCancel_Click(); }); });
}

Form22::Form22() : GaugeChooser(kGauge4PerPage) { setObjectName(QStringLiteral("Form22")); }
Form23::Form23() : GaugeChooser(kGauge8PerPage) { setObjectName(QStringLiteral("Form23")); }

Form22& theForm22() { return kx::formInstance<Form22>(); }
Form23& theForm23() { return kx::formInstance<Form23>(); }

// Escape presses Cancel.
void GaugeChooser::reject() {
    // No base reject is called: closing has to go through the Cancel handler, or the request flag
    // would stay up.
    kx::HandlerScope scope(this);
    kx::guard([this] { cmdCancel_Click(); });
}

void GaugeChooser::Command1_Click(int Index) {
    const QString code = layout_ == kGauge4PerPage ? QStringLiteral("22 - 2 - ") : QStringLiteral("23 - 2 - ");
    kx::trap(
        code,
        [this, Index] {
            form1& f = theform1();
            listtarget = 9.0;
            // The slot on the page the chooser was opened for, in its layout.
            const std::optional<ItemRef> item = ItemRef::gauge(layout_, layout_ * page + Index);
            // Leaves before any slot variable is written or any request is carried out.
            if (!item || Index < 0 || Index >= layout_) return;
            const int s = item->slot();
            form4& d = theform4();
            // ndx1 is read as a four-gauge slot and ndx2 as an eight-gauge slot, so only the one
            // for this layout changes. Form9's OK handler looks at both.
            if (layout_ == kGauge4PerPage) d.ndx1 = s;
            else d.ndx2 = s;
            Form9& list = theForm9();
            // These two belong together: the item list finds its target by reading ndx3 as a slot
            // of the layout in num_gauges.
            list.ndx3 = s;
            list.num_gauges = layout_;
            // The chooser is hidden before the request runs, so holdGaugeChoosers passes it over
            // even though the flag is still up.
            Hide();
            if (pendingadd) {
                kx::ui().popupMenu(f.mnuItemList);
                // Lowered only after popupMenu returns, so the flag is still up during that call;
                // the other two branches keep the same order.
                pendingadd = false;
            } else if (pendingconfig) {
                double slot = s;
                configuregauge(slot);
                d.setWindowTitle(QStringLiteral("Configure Item - ") +
                                 GaugeSlotView::of(f, layout_, s)->caption()->text());
                pendingconfig = false;
            } else if (pendingdelete) {
                f.mnuDeleteGauge_Click();
                pendingdelete = false;
            }
        },
        kx::ErrorText::NumberOnly);
}

void GaugeChooser::cmdCancel_Click() {
    const QString code = layout_ == kGauge4PerPage ? QStringLiteral("22 - 1 - ") : QStringLiteral("23 - 1 - ");
    kx::trap(
        code,
        [this] {
            haltflag = false;
            withdrawRequests();
            // layout_ tells which of the two forms this object is; the realGauge call that follows
            // uses no member of the chooser.
            if (layout_ == kGauge4PerPage) kx::unloadForm<Form22>();
            else kx::unloadForm<Form23>();
            theform1().realGauge();
        },
        kx::ErrorText::NumberOnly);
}

void openGaugeChooser(GaugeRequest request) {
    form1& f = theform1();
    const int p = f.SSTab2->Tab();
    // A tab outside the pages ends the call before the flags are touched, and it also keeps the
    // slot numbers computed below within the layouts.
    if (p < 0 || p >= kPages) return;
    withdrawRequests();
    QString prompt;
    switch (request) {
        case GaugeRequest::Add:
            pendingadd = true;
            prompt = QStringLiteral("Select Gauge To Add Item");
            break;
        case GaugeRequest::Configure:
            pendingconfig = true;
            prompt = QStringLiteral("Select Gauge To Configure Item");
            break;
        case GaugeRequest::Delete:
            pendingdelete = true;
            prompt = QStringLiteral("Select Gauge To Delete Item");
            break;
    }
    // Both choosers get the prompt, whichever of them is shown.
    theForm22().Label1->setText(prompt);
    theForm23().Label1->setText(prompt);
    // A count of 4 picks the four-gauge chooser and any other value the eight-gauge one.
    GaugeChooser& chooser = theForm9().num_gauges == kGauge4PerPage ? static_cast<GaugeChooser&>(theForm22())
                                                                    : static_cast<GaugeChooser&>(theForm23());
    chooser.page = p;
    const int layout = chooser.layout();
    for (int i = 0; i < layout; ++i) {
        const ItemRef item = *ItemRef::gauge(layout, layout * p + i);
        const bool filled = !item.code().isEmpty();
        chooser.Command1[i]->setText(filled ? GaugeSlotView::of(f, layout, item.slot())->caption()->text()
                                            : QStringLiteral("Empty"));
    }
    // Needs the flag's request and the page set above, and comes before Show so that the buttons
    // appear in their right state.
    enableSlotButtons(chooser, request);
    chooser.Show();
}

void holdGaugeChoosers() {
    // Applies the button rule again to a chooser already on screen, so its add or delete buttons
    // follow pagesHeld() as it is now. The captions are left alone, and with no request pending
    // nothing changes.
    const auto hold = [](GaugeChooser& chooser) {
        if (!chooser.isVisible()) return;
        if (const std::optional<GaugeRequest> request = pendingRequest()) enableSlotButtons(chooser, *request);
    };
    // The loaded test comes first, so a form is asked for only when it exists already.
    if (kx::isLoaded<Form22>()) hold(theForm22());
    if (kx::isLoaded<Form23>()) hold(theForm23());
}

}  // namespace korvexa
