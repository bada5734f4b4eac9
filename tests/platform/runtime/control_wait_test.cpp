// The sign of a control's wait: the hourglass from the cue until the call
// returns, windows repainted, and nothing else handled inside the call.
#include "platform/runtime/control_wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/automation/call_wait.h"
#include "platform/runtime/ui_services.h"

using namespace kx;

namespace {

// A window that counts its paints and the events a handler would run for.
class Watched : public QWidget {
public:
    int paints = 0;
    int keys = 0;
    int timers = 0;
    int posted = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void timerEvent(QTimerEvent* e) override {
        ++timers;
        // A zero timer fires again on each pass of the event loop, so it is stopped at its first
        // event; otherwise the ten passes at the end of the repaint test could count more than
        // one.
        killTimer(e->timerId());
    }
    // Only the posted User event is taken here; the rest must go on to QWidget::event, which calls
    // the paint, key and timer handlers above.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++posted;
            return true;
        }
        return QWidget::event(e);
    }
};

class ControlWaitCueTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted = installScriptedUi();
        cue = std::make_unique<ControlWaitCue>();
    }
    void TearDown() override {
        // The cue goes first because it may still have to put the pointer back, and that needs the
        // scripted service in place.
        cue.reset();
        setUi(nullptr);
    }
    // The history of pointer settings in order, not the pointer as it stands, so a needless second
    // setting shows up too.
    std::vector<int> pointers() const {
        std::vector<int> out;
        for (const UiCall& c : scripted->callsOf(UiCallKind::MousePointer)) out.push_back(c.number);
        return out;
    }

    std::shared_ptr<ScriptedUiServices> scripted;
    std::unique_ptr<ControlWaitCue> cue;
};

}  // namespace

TEST_F(ControlWaitCueTest, TheHourglassShowsFromTheCueUntilTheCallReturns) {
    EXPECT_EQ(kxauto::callWaitListener(), cue.get());
    {
        kxauto::CallWaitScope call;
        kxauto::reportCallWait(100);
        EXPECT_TRUE(pointers().empty()) << "a short wait shows nothing";
        kxauto::reportCallWait(300);
        EXPECT_EQ(pointers(), std::vector<int>{vbHourglass});
        EXPECT_TRUE(cue->showing());
        kxauto::reportCallWait(400);
        kxauto::reportCallWait(900);
        EXPECT_EQ(pointers(), std::vector<int>{vbHourglass}) << "set once";
    }
    EXPECT_EQ(pointers(), (std::vector<int>{vbHourglass, vbDefault}));
    EXPECT_FALSE(cue->showing());
    EXPECT_EQ(scripted->mousePointer(), vbDefault);
}

TEST_F(ControlWaitCueTest, AnHourglassThatTheProgramShowsStaysAfterTheWait) {
    scripted->setMousePointer(vbHourglass);
    // Empties the record of the setting just made, so whatever pointers() returns below was set by
    // the cue.
    scripted->clear();
    {
        kxauto::CallWaitScope call;
        kxauto::reportCallWait(300);
    }
    // No vbDefault either: putting the pointer back here would take away the hourglass the program
    // itself had set.
    EXPECT_TRUE(pointers().empty());
    EXPECT_EQ(scripted->mousePointer(), vbHourglass);
}

// A wait action runs once in each call that waits long enough, and no more
// once cleared.
TEST_F(ControlWaitCueTest, AWaitActionRunsOnceInEachLongWait) {
    int runs = 0;
    cue->setWaitAction(1000, [&] { ++runs; });
    // Each use opens a scope of its own and so counts as a separate call.
    const auto call = [](std::initializer_list<uint64_t> waits) {
        kxauto::CallWaitScope scope;
        for (uint64_t ms : waits) kxauto::reportCallWait(ms);
    };
    // The numbers are the wait so far, not steps: added up they would make 1800 and pass the
    // action's 1000.
    call({300, 600, 900});
    EXPECT_EQ(runs, 0) << "a wait shorter than the action's";
    // Reaching 1000 exactly is enough to run the action; 1100 and 5000 fall in the same call and
    // do not repeat it.
    call({300, 1000, 1100, 5000});
    EXPECT_EQ(runs, 1);
    call({400, 1200});
    EXPECT_EQ(runs, 2) << "again in the next call";
    cue->setWaitAction(0, nullptr);
    call({400, 1200});
    EXPECT_EQ(runs, 2);
}

TEST_F(ControlWaitCueTest, TheCueRemovedMidWaitPutsThePointerBack) {
    {
        kxauto::CallWaitScope call;
        kxauto::reportCallWait(300);
        // The scope is still open here, so its end has to cope with a listener that is gone, and
        // the default is set once in all.
        cue.reset();
        EXPECT_EQ(kxauto::callWaitListener(), nullptr);
    }
    EXPECT_EQ(pointers(), (std::vector<int>{vbHourglass, vbDefault}));
}

// Inside the call only the window's pending repaint is done: the key press,
// the timer, the queued call and the posted event wait for the call's end.
TEST_F(ControlWaitCueTest, OnlyRepaintsRunInsideTheCall) {
    Watched w;
    w.resize(200, 100);
    w.show();
    // Exposure and the first paint arrive through the event loop; they are awaited so that the
    // first paint is not taken for the repaint under test. The limit of 100 passes keeps a window
    // that never appears from hanging the test.
    for (int i = 0; i < 100 && !(w.windowHandle() && w.windowHandle()->isExposed() && w.paints > 0); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.windowHandle()->isExposed());

    bool queuedCallRan = false;
    const int paintsBefore = w.paints;
    // update() only marks the window for painting, so the repaint is still pending when the call
    // begins.
    w.update();
    QApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    QApplication::postEvent(&w, new QEvent(QEvent::User));
    w.startTimer(0);
    QTimer::singleShot(0, &w, [&] { queuedCallRan = true; });
    {
        kxauto::CallWaitScope call;
        kxauto::reportCallWait(300);
        EXPECT_GT(w.paints, paintsBefore) << "the pending repaint is done";
        // A second report gives the waiting events another chance to slip through before the
        // counts are checked.
        kxauto::reportCallWait(400);
        EXPECT_EQ(w.keys, 0);
        EXPECT_EQ(w.timers, 0);
        EXPECT_EQ(w.posted, 0);
        EXPECT_FALSE(queuedCallRan);
    }
    // Held back must not mean lost: once the call is over, each event arrives exactly once.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(w.keys, 1);
    EXPECT_EQ(w.timers, 1);
    EXPECT_EQ(w.posted, 1);
    EXPECT_TRUE(queuedCallRan);
}
