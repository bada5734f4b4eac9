// The graph pages' own handlers: the point routine of the graph loop, the
// page tabs' Click, the preparation of the page on show, the Setup buttons,
// the transfer after a load, and the playback feed.
#include "korvexa/model/connection_state.h"
#include "korvexa/pages/graphs/graph_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "korvexa/pages/graphs/graph_playback.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

// The count goes in by reference, so a correction makegraph makes stays in graphcount for the next
// point.
void form1::setgraph() {
    kx::trap(QStringLiteral("97 - "), [this] {
        const int p = SSTab4->Tab();
        if (p < 0 || p >= kPages) return;
        makegraph(p, graphcount[p]);
    });
}

void form1::SSTab4_Click(int16_t) {
    updating = false;
    const bool yes = vehicleConnected();
    // The page menus belong to the Graphs tab; another main tab on show keeps
    // the menus it set.
    if (SSTab1->Tab() == 3 && (!lbllogname->text().isEmpty() || yes)) {
        // A log name or a connected vehicle is enough for the log menus; the item entries also
        // need a vehicle or playback, and are otherwise left as they were.
        kx::setEnabled({mnuLog->menuAction(), mnuLogFile, mnuChangeTabName}, true);
        if (yes || PlaybackMode) kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, true);
        PlaybackBar(*this).updateStartStop();
    }
    if (const std::optional<GraphPageView> page = GraphPageView::of(*this, SSTab4->Tab()))
        page->setupButton()->setVisible(true);
}

// An index passed as both shown and hidden ends up hidden, because the hiding loop runs last.
void form1::setndx(int shown, int hidden1, int hidden2, int hidden3, int hidden4) {
    kx::element(Command4, shown)->setVisible(true);
    for (int p : {hidden1, hidden2, hidden3, hidden4}) kx::element(Command4, p)->setVisible(false);
}

void form1::initgraph() {
    const int p = SSTab4->Tab();
    const std::optional<GraphPageView> page = GraphPageView::of(*this, p);
    if (page) {
        kx::Pesgoa* g = page->graph();
        g->setProperty(17, QVariant(false));
        g->setProperty(14, QVariant(false));
        g->setProperty(209, vI4(2));
    }
    // Record goes off first and comes back below only for a graph page with a named axis and no
    // recording running.
    PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
    if (page) {
        for (double& picks : graphpicks) picks = 0;
        // With p = 2 this becomes 0, 1, 3, 4. It holds four entries, so kPages must be 5 and p one
        // of the pages, or the loop would store a fifth index past the end.
        int others[4];
        int n = 0;
        for (int q = 0; q < kPages; ++q)
            if (q != p) others[n++] = q;
        setndx(p, others[0], others[1], others[2], others[3]);
        QAction* entries[kPages] = {mnuUserID1Gr, mnuUserID2Gr, mnuUserID3Gr, mnuUserID4Gr, mnuUserID5Gr};
        for (int q = 0; q < kPages; ++q) entries[q]->setChecked(q == p);
        PlaybackBar(*this).setEnabled(PlaybackBar::Record, namedAxes(p) > 0 && !LOGGING);
        theForm5().fillFrom(p);
    }
    // Stands before the return so that graphpoint restarts at 1 even when the tab has no graph
    // page.
    graphpoint = 1;
    if (!page) return;
    kx::Pesgoa* g = page->graph();
    resetForBuild(g);
    g->setProperty(14, QVariant(false));
}

void form1::Command4_Click(int Index) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("63 - "), [this, Index] {
        listtarget = 10.0;
        // Only the timer stops; playstate stays Playing, so code that tests it still sees playback
        // under way.
        if (playstate == PlayState::Playing) Timer1->stop();
        Form5& d = theForm5();
        d.gndx = Index;
        haltflag = true;
        d.fillFrom(int(kx::subscript(Index, 0, kPages - 1)));
        d.Show(1);
    });
}

void displaygraphs() {
    kx::trap(QStringLiteral("26 - "), [] {
        // Each page's count is the number of its axes that hold an item.
        for (int p = 0; p < kPages; ++p) graphcount[p] = namedAxes(p);
        // The counts had to be set first, because getCase rebuilds nothing for a page whose count
        // is 0.
        Form5& d = theForm5();
        for (int s = 0; s < kGraphSlots; ++s) {
            if (graphnames[s].isEmpty()) continue;
            // Slots run page by page, so the remainder is the axis: with four axes, slot 6 is axis
            // 2 of page 1. The pages share the dialog's rows, so a later page's name replaces an
            // earlier one's.
            const int k = s % kGraphAxes;
            d.Check1[k]->setChecked(true);
            d.Command5[k]->setEnabled(true);
            d.Text9[k]->setText(graphnames[s]);
            getCase();
        }
    });
}

void feedGraphPlaybackRecord(GraphFeed how, double rnum) {
    form1& f = theform1();
    const Form5& d = theForm5();
    bool enabled = false;
    for (int a = 0; a < kGraphAxes; ++a) enabled = enabled || d.Check1[a]->isChecked();
    if (how == GraphFeed::JumpEnd) enabled = d.Check1[0]->isChecked();
    if (!enabled) return;
    // setgraph takes no arguments, so the way the record was reached travels in this shared state,
    // which must be set before the call.
    GraphPlaybackState& st = graphPlayback();
    st.jumpend = how == GraphFeed::JumpEnd;
    st.stepback = how == GraphFeed::StepBack;
    if (st.jumpend) st.rnum = rnum;
    f.setgraph();
    // Cleared so that a later setgraph from the graph loop is not taken for a jump or a step back;
    // rnum keeps its value until the next jump.
    st.jumpend = false;
    st.stepback = false;
}

void form1::connectGraphHandlers() {
    auto run = [this](auto body) {
        kx::HandlerScope scope(this);
        kx::guard(body);
    };
    connect(SSTab4, &kx::SSTab::Click, this,
            [this, run](int previous) { run([this, previous] { SSTab4_Click(int16_t(previous)); }); });
    for (int p = 0; p < kPages; ++p)
        connect(Command4[p], &QPushButton::clicked, this, [this, run, p] { run([this, p] { Command4_Click(p); }); });
    // The slot popup's Configure on the Graphs tab: the Setup of the page on show.
    graphPopupConfigure() = [this] { Command4_Click(SSTab4->Tab()); };
    // The category entries fill and show the graph item list.
    ItemDialogs& dialogs = itemDialogs();
    // Both callbacks look the form up at each call and keep no pointer to it.
    dialogs.graphBox = [] { return theForm10().GraphItemEntry; };
    dialogs.showGraph = [](const QString& caption) {
        Form10& list = theForm10();
        list.setWindowTitle(caption);
        list.Show(1);
    };
}

}  // namespace korvexa
