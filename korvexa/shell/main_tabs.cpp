// The main tabs: the Click of SSTab1 sets the window up for the tab now shown
// (help context, menus, record and playback buttons, the status page's
// labels, the focus order) and runs the live loop of a data page; Page >
// Select > Status selects the status tab. Also the Click of the gauge page
// tabs, as far as the main tabs rely on it.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVariant>

#include "korvexa/connection/findscantool.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/layout/focus.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The Log settings of a disconnected window.
void disconnectedLogSettings(form1& f) {
    // The menu itself stays enabled while its file and start/stop entries are off, so it can still
    // be opened. SSTab1_Click calls this before its switch and again in the branches; tab 4 turns
    // the whole menu off afterwards.
    PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
    f.mnuLog->menuAction()->setEnabled(true);
    f.mnuLogFile->setEnabled(false);
    f.mnuStartStop->setEnabled(false);
}

// The graph control of the graph page on show, back to an empty graph titled
// "Korvexa® Graph". Index -1 stands for every subset and axis.
void resetShownGraph(kx::Pesgoa* g) {
    const QVariantList every{QVariant::fromValue<qint16>(-1)};
    // The explicit qint16 and qint32 fix the integer width each variant carries; a bare literal
    // would be stored as a plain int, so keep the types when changing a value.
    g->setProperty(108, QVariant::fromValue<qint16>(20));
    g->setProperty(58, QVariant::fromValue<qint32>(3));
    g->setProperty(59, QVariant::fromValue<qint16>(1));
    // Follows graphwidth, one below it: a graphwidth of 100 would give 99.
    g->setProperty(60, QVariant(graphwidth - 1));
    g->setProperty(190, every, QVariant::fromValue<qint16>(0));
    g->setProperty(131, every, QVariant(QStringLiteral("0")));
    g->setProperty(134, every, QVariant::fromValue<qint16>(0));
    g->setProperty(132, every, QVariant::fromValue<qint32>(0));
    g->setProperty(17, QVariant(false));
    g->setProperty(203, QVariant(false));
    g->setProperty(15, QVariant(false));
    g->setProperty(16, QVariant(false));
    g->setProperty(3, QVariant(true));
    g->setProperty(209, QVariant::fromValue<qint32>(2));
    g->call(112);
    g->setProperty(14, QVariant(false));
    g->setProperty(207, QVariant::fromValue<qint32>(3));
    g->setProperty(9, QVariant(QStringLiteral("Korvexa\u00AE Graph")));
    g->setProperty(10, QVariant(QString()));
    g->setProperty(32, QVariant(QString()));
    g->setProperty(203, QVariant(false));
    g->setProperty(42, QVariant::fromValue<qint32>(0));
}

}  // namespace

// Does the setup common to tabs 1 to 4 first, then the switch adjusts it per tab, so a later line
// deliberately overrides an earlier one. For a data page the live loop is started from within this
// click, which is why the menus, buttons and focus order are set before it.
void form1::SSTab1_Click(int16_t& PreviousTab) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("58 - "), [&] {
        // mnuUserID_Click raises this flag before it changes SSTab1, then shows the page and
        // starts the loop itself. The click caused by that change is swallowed here; otherwise the
        // loop could start before the command had chosen its page. Clearing the flag lets the next
        // click work normally.
        if (pageselect) {
            pageselect = false;
            return;
        }
        // startCommand reads this flag too: with no log file, it drops a start when updating is
        // false and no live loop is on show.
        updating = false;
        const int t = SSTab1->Tab();
        // Both are read once and hold for the rest of the click, so a connection change during
        // SSTab2_Click does not alter the later tests.
        const bool yes = vehicleConnected();
        const bool no = !vehicleConnected();

        if (t == 0) {
            SSTab1->HelpContextID = 40;
            if (vehicleConnected()) {
                findscantool();
                mnuClearDTCandMIL->setEnabled(false);
            }
            PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
            mnuLog->menuAction()->setEnabled(true);
            kx::setEnabled(
                {mnuLogFile, mnuStartStop, mnuChangeTabName, mnuItemHelp, mnuAddItem, mnuDeleteItems, mnuConfigItem},
                false);
            // The page controls leave the focus order first; the stops and indices set below then
            // put the tab strip at 0 and cmdConnect at 1.
            for (int16_t tab : {1, 2, 3, 4}) settabstops(tab);
            for (int p = 0; p < kPages; ++p) setTabStop(gaugeCountBox(p), false);
            for (QWidget* w : kx::Controls{SSTab2, SSTab3, SSTab4}) setTabStop(w, false);
            setTabStop(SSTab1, true);
            setTabStop(cmdConnect, true);
            setTabIndex(SSTab1, 0);
            setTabIndex(cmdConnect, 1);
            kx::setVisible({lblVIN, lblyesno, Image2, cmdConnect, Label14, Label15, Label1, Label2}, true);
            return;
        }

        // Tabs 1 to 4.
        mnuChangeTabName->setEnabled(true);
        // The text of the label serves as the sign that a log has been named.
        const bool logNamed = !lbllogname->text().isEmpty();
        if (!no) {
            PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
            mnuLogFile->setEnabled(true);
            // Connected on tab 2 with a named log, Begin is enabled; without a name it keeps its
            // present state. Tab 4 is left out because its branch disables Begin.
            if (t != 4 && logNamed) {
                PlaybackBar(*this).setEnabled(PlaybackBar::Begin, true);
                mnuLog->menuAction()->setEnabled(true);
            }
        } else {
            disconnectedLogSettings(*this);
            // Disconnected, the item entries follow the log: no name turns them off, a name during
            // playback turns them on, and a name without playback leaves them as they were.
            if (!logNamed)
                kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, false);
            else if (yes || PlaybackMode)
                kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, true);
        }
        // Repeated for both branches, since the connected one enables the menu only when a log is
        // named. Tab 4 disables it again.
        mnuLog->menuAction()->setEnabled(true);
        kx::setVisible({lblVIN, lblyesno, Label1, Label2, Image2, cmdConnect, Label15}, false);

        switch (t) {
            case 1: {
                SSTab1->HelpContextID = 60;
                // The three data tabs clear haltflag before any loop can start; tab 4 sets it.
                haltflag = false;
                if (yes || PlaybackMode) mnuAddItem->setEnabled(true);
                if (no) disconnectedLogSettings(*this);
                mnuClearDTCandMIL->setEnabled(false);
                settabstops(PreviousTab);
                disabletabletabstops(static_cast<int16_t>(SSTab3->Tab()));
                // Playback ends here as well: this click starts the table loop only for a
                // connected vehicle.
                if (!yes) return;
                // Off until the page proves to hold something, so an empty page leaves Record
                // disabled.
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
                const std::optional<TablePageView> page = TablePageView::of(*this, SSTab3->Tab());
                if (!page) return;
                // The table loop runs when the page holds anything: once, for
                // as long as it runs.
                for (int r = 1; r <= 12; ++r) {
                    // The placeholder test does not depend on r, so it decides on the first turn.
                    // With the placeholder unchanged and text only in row 3 of grid 0, rows 1 and
                    // 2 fail and row 3 starts the loop.
                    if (page->placeholder() != setupPlaceholder() || !page->grid(1)->TextMatrix(r, 0).isEmpty() ||
                        !page->grid(0)->TextMatrix(r, 0).isEmpty()) {
                        // Must come before realTable, which keeps this click busy while the loop
                        // runs; set afterwards, Record would be enabled only once the loop had
                        // ended.
                        PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
                        realTable();
                        break;
                    }
                }
                return;
            }
            case 2: {
                haltflag = false;
                mnuItemHelp->setEnabled(false);
                if (no) disconnectedLogSettings(*this);
                SSTab1->HelpContextID = 70;
                mnuClearDTCandMIL->setEnabled(false);
                Form9& items = theForm9();
                settabstops(PreviousTab);
                disablegaugetabstops(static_cast<int16_t>(SSTab2->Tab()));
                const int p = SSTab2->Tab();
                QComboBox* count = gaugeCountBox(p);
                // Stored before SSTab2_Click is called, so the page's handler finds the count of
                // the page now shown.
                items.num_gauges = kx::toDouble(count->currentText());
                count->setVisible(true);
                count->setEnabled(true);
                int16_t none = 0;
                SSTab2_Click(none);
                // The program may be closing by the time SSTab2_Click returns; the window is then
                // left alone.
                if (kx::programEnding()) return;
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
                // Read again rather than kept from above, so a change made during SSTab2_Click
                // counts.
                const double n = theForm9().num_gauges;
                if (!yes) {
                    // Hides the help buttons of the layout not in use: a count of 4 hides those of
                    // the eight-gauge layout, and 8 those of the four-gauge one.
                    if (n == 4) {
                        for (int s = 0; s < kGauge8Slots; ++s) GaugeSlotView::of(*this, 8, s)->helpButton()->setVisible(false);
                    } else if (n == 8) {
                        for (int s = 0; s < kGauge4Slots; ++s) GaugeSlotView::of(*this, 4, s)->helpButton()->setVisible(false);
                    }
                    return;
                }
                // Any other count matches neither layout: no loop starts and Record stays off.
                if (n != 4 && n != 8) return;
                // The gauge loop runs when a slot of the page's layout holds an item.
                if (gaugePageHoldsItem(SSTab2->Tab(), int(n))) {
                    PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
                    realGauge();
                }
                return;
            }
            case 3: {
                SSTab1->HelpContextID = 80;
                haltflag = false;
                if (no) disconnectedLogSettings(*this);
                kx::setEnabled({mnuClearDTCandMIL, mnuItemHelp}, false);
                const int p = SSTab4->Tab();
                // Leaves exactly one setup button visible, that of the graph page on show.
                for (int g = 0; g < kPages; ++g) GraphPageView::of(*this, g)->setupButton()->setVisible(g == p);
                const std::optional<GraphPageView> page = GraphPageView::of(*this, p);
                // Comes before the item test, so a page without items still shows the empty,
                // titled graph.
                if (page) resetShownGraph(page->graph());
                disablegraphtabstops();
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
                bool anyItem = false;
                // One filled slot is enough, and the scan does not depend on which graph page is
                // shown.
                for (int s = 0; s < kGraphSlots; ++s) anyItem = anyItem || !graphnames[s].isEmpty();
                if (!anyItem || !page) return;
                page->graph()->setProperty(17, QVariant(false));
                page->graph()->setProperty(203, QVariant(false));
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
                // The graph is started through form5's OK handler, where tabs 1 and 2 call
                // realTable and realGauge directly.
                theForm5().OK_Click();
                return;
            }
            case 4: {
                SSTab1->HelpContextID = 90;
                haltflag = true;
                if (no) disconnectedLogSettings(*this);
                for (int16_t tab : {0, 1, 2, 3}) settabstops(tab);
                PlaybackBar(*this).setEnabled(PlaybackBar::Begin, false);
                for (QWidget* w : kx::Controls{SSTab2, SSTab3, SSTab4}) setTabStop(w, false);
                setTabStop(SSTab1, true);
                setTabIndex(SSTab1, 0);
                setTabIndex(ClearDTCMIL, 1);
                setTabIndex(ReReadDTC, 2);
                // Takes back what the common part may have enabled, so it has to stay after it;
                // the same goes for Record and the Log menu below.
                kx::setEnabled({mnuChangeTabName, mnuItemHelp, mnuAddItem, mnuDeleteItems, mnuConfigItem}, false);
                kx::setVisible({Label14, Label15, lblyesno}, false);
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
                mnuLog->menuAction()->setEnabled(false);
                // The only place in this handler that enables the entry; tabs 1 to 3 disable it,
                // and the status tab does so when connected.
                mnuClearDTCandMIL->setEnabled(true);
                MSHFlexGrid2[0]->setVisible(true);
                MSHFlexGrid2[1]->setVisible(true);
                return;
            }
            default:
                return;
        }
    });
}

// Does no setup of its own: pageselect is not raised, so the Click that follows the tab change
// runs SSTab1_Click in full.
void form1::mnuStatus_Click() { SSTab1->setTab(0); }

// Call once per window: a second call would add second connections, and each click would then run
// its handler twice.
void form1::connectMainTabHandlers() {
    connect(SSTab1, &kx::SSTab::Click, this, [this](int previous) {
        kx::guard([this, previous] {
            // The handler takes an int16_t by reference, so the signal's int is copied into a
            // local; a change the handler makes to it goes nowhere.
            int16_t p = static_cast<int16_t>(previous);
            SSTab1_Click(p);
        });
    });
    connect(SSTab2, &kx::SSTab::Click, this, [this](int previous) {
        kx::guard([this, previous] {
            int16_t p = static_cast<int16_t>(previous);
            SSTab2_Click(p);
        });
    });
    connect(mnuStatus, &QAction::triggered, this, [this] {
        // Opened here because mnuStatus_Click has no scope of its own, whereas SSTab1_Click opens
        // one itself.
        kx::HandlerScope scope(this);
        kx::guard([this] { mnuStatus_Click(); });
    });
}

}  // namespace korvexa
