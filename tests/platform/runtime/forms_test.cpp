// Forms: loaded on first use with Load run once; Unload forgets the form at
// once (the next reference loads it afresh) and deletes it only after the
// handlers of the form on the stack have returned.
#include "platform/runtime/forms.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/test_folder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using namespace kx;

namespace {
int loads = 0;
int destroyedCount = 0;

class FormA : public QDialog, public Form {
public:
    FormA() { label = new QLabel(this); }
    ~FormA() override { ++destroyedCount; }
    void Form_Load() override {
        ++loads;
        loadedSeesItself = &formInstance<FormA>() == this;
        num_gauges = 4;
    }
    void Form_Unload(int& cancel) override { cancel = refuse ? 1 : 0; }
    bool event(QEvent* e) override {
        const bool r = QDialog::event(e);
        if (e->type() == QEvent::WindowActivate && takeActivation()) ++activations;
        return r;
    }
    // A handler that unloads its own form and then keeps using it.
    void unloadMyself() {
        HandlerScope scope(this);
        unloadForm<FormA>();
        label->setText("still here");  // the object must still be alive
        stillAliveAfterUnload = true;
    }
    QLabel* label;
    double num_gauges = 0;
    bool loadedSeesItself = false;
    bool refuse = false;
    bool stillAliveAfterUnload = false;
    int activations = 0;
};

// Another form of the program, without an Activate handler of its own.
class FormB : public QDialog, public Form {};

// A dialog whose button hides it and shows it again, either at once (inside
// its own modal show) or after the modal show has ended.
class FormC : public QDialog, public Form {
public:
    void again() {
        HandlerScope scope(this);
        Hide();
        if (deferred && inModalShow()) {
            pending = true;
            return;
        }
        Show(1);
    }
    bool deferred = false;
    bool pending = false;
    int afterModalRuns = 0;

protected:
    void afterModal() override {
        ++afterModalRuns;
        if (!pending) return;
        pending = false;
        Show(1);
    }
};

void activate(QWidget* w) {
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &e);
}

struct FormsTest : ::testing::Test {
    void SetUp() override {
        loads = 0;
        destroyedCount = 0;
        installScriptedUi();
    }
    void TearDown() override {
        resetProgramEnd();
        unloadForm<FormA>();
        unloadForm<FormB>();
        unloadForm<FormC>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
}  // namespace

TEST_F(FormsTest, LoadedHiddenOnFirstUseWithLoadRunOnceAndFreshAfterUnload) {
    EXPECT_FALSE(isLoaded<FormA>());
    FormA& a = formInstance<FormA>();
    EXPECT_TRUE(isLoaded<FormA>());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(a.loadedSeesItself);
    EXPECT_FALSE(a.Visible());
    EXPECT_EQ(&formInstance<FormA>(), &a);
    EXPECT_EQ(loads, 1);

    a.num_gauges = 8;
    QPointer<FormA> old(&a);
    EXPECT_TRUE(unloadForm<FormA>());
    EXPECT_FALSE(isLoaded<FormA>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(destroyedCount, 1);

    FormA& b = formInstance<FormA>();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(b.num_gauges, 4);  // public variables start afresh
}

TEST_F(FormsTest, UnloadFromOwnHandlerDefersDeletionUntilTheHandlerReturns) {
    FormA& a = formInstance<FormA>();
    a.Show();
    QPointer<FormA> p(&a);
    {
        HandlerScope outer(&a);  // e.g. a live loop of the form on the stack
        a.unloadMyself();
        EXPECT_TRUE(a.stillAliveAfterUnload);
        EXPECT_FALSE(isLoaded<FormA>());
        EXPECT_TRUE(a.isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(p.isNull());  // still on the stack: not deleted
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

TEST_F(FormsTest, UnloadRefusedByTheUnloadHandlerKeepsTheForm) {
    FormA& a = formInstance<FormA>();
    a.refuse = true;
    EXPECT_FALSE(unloadForm<FormA>());
    EXPECT_TRUE(isLoaded<FormA>());
    a.refuse = false;
}

TEST_F(FormsTest, ModalShowGoesThroughTheService) {
    auto ui = installScriptedUi();
    FormA& a = formInstance<FormA>();
    a.setObjectName("Form21");
    ui->modalActions.push_back({"Form21", [](QWidget* f) { f->hide(); }});
    a.Show(1);
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).text, "Form21");
    EXPECT_FALSE(a.Visible());
}

TEST_F(FormsTest, AModalShowOfAFormInItsOwnModalShowIsRefusedAfterModalRunsOutsideIt) {
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        auto ui = installScriptedUi();
        FormC& c = formInstance<FormC>();
        c.deferred = deferred;
        c.afterModalRuns = 0;
        bool inShowDuringAction = false;
        c.setObjectName("FormC");
        ui->modalActions.push_back({"FormC", [&](QWidget*) {
            inShowDuringAction = c.inModalShow();
            c.again();
        }});
        // A refused show takes no answer: only the show after the first
        // has ended is answered.
        if (deferred) ui->modalActions.push_back({"FormC", [](QWidget* f) { f->hide(); }});
        c.Show(1);
        EXPECT_TRUE(inShowDuringAction);
        EXPECT_FALSE(c.inModalShow());
        const auto shows = ui->callsOf(UiCallKind::ShowModal);
        ASSERT_EQ(shows.size(), 2u);
        EXPECT_FALSE(shows[0].flag);
        // Shown again from inside its own modal show: refused, as a dialog
        // refuses it. Shown again after the show has ended: a show of its own.
        EXPECT_EQ(shows[1].flag, !deferred);
        EXPECT_EQ(c.afterModalRuns, 2);  // once after every modal show, refused or not
        EXPECT_EQ(ui->answerFaults(), QStringList());
        unloadForm<FormC>();
    }
}

TEST_F(FormsTest, ActivateRunsOnlyWhenTheFormBecomesTheProgramsActiveForm) {
    FormA& a = formInstance<FormA>();
    activate(&a);  // first show
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(activeForm(), &a);
    activate(&a);  // back from another application: still the active form
    EXPECT_EQ(a.activations, 1);
    QWidget messageBox;  // a window that is no form changes nothing
    activate(&messageBox);
    activate(&a);
    EXPECT_EQ(a.activations, 1);

    activate(&formInstance<FormB>());  // a dialog of the program takes the focus
    EXPECT_EQ(activeForm(), &formInstance<FormB>());
    activate(&a);  // and gives it back
    EXPECT_EQ(a.activations, 2);

    activate(&formInstance<FormB>());  // the splash, say, comes up and unloads
    unloadForm<FormB>();
    EXPECT_EQ(activeForm(), nullptr);
    activate(&a);
    EXPECT_EQ(a.activations, 3);

    // An unloaded form waiting for its deletion never becomes active.
    {
        HandlerScope scope(&a);
        unloadForm<FormA>();
        EXPECT_EQ(activeForm(), nullptr);
        activate(&a);
        EXPECT_EQ(activeForm(), nullptr);
        EXPECT_EQ(a.activations, 3);
    }
}

TEST_F(FormsTest, AfterTheEndAReferenceGivesAStandInThatIsNeverLoadedNorShown) {
    auto ui = installScriptedUi();
    FormA& loadedBefore = formInstance<FormA>();
    End();
    EXPECT_EQ(&formInstance<FormA>(), &loadedBefore);  // a loaded form stays what it is
    unloadForm<FormA>();
    loads = 0;

    FormA& standIn = formInstance<FormA>();
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(isLoaded<FormA>());
    EXPECT_TRUE(standIn.unloaded());
    EXPECT_EQ(&formInstance<FormA>(), &standIn);  // later references: the same object
    EXPECT_EQ(loads, 0);
    standIn.Show(0);
    standIn.Show(1);
    EXPECT_FALSE(standIn.Visible());
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
    activate(&standIn);
    EXPECT_EQ(standIn.activations, 0);
    EXPECT_TRUE(loadedForms().empty());

    // A new run (tests) forgets the stand-in: the next reference loads.
    QPointer<FormA> p(&standIn);
    resetProgramEnd();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    formInstance<FormA>();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(isLoaded<FormA>());
}

TEST(End, RunsHooksClosesTextFilesAndStopsYielding) {
    const QDir dir(kxtest::testFolder("text"));
    TextFile f(dir.filePath("log.txt"), TextFile::Output);
    f.print("unflushed");
    std::vector<int> order;
    const int first = addEndHook([&] { order.push_back(1); });
    const int second = addEndHook([&] { order.push_back(2); });
    const long long before = yieldCount();
    End();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(readLines(dir.filePath("log.txt")), QStringList{"unflushed"});
    EXPECT_TRUE(programEnding());
    doEvents();
    delay(5);  // returns at once
    EXPECT_EQ(yieldCount(), before);
    resetProgramEnd();
    // The hooks hold this test's locals: a later End must not run them.
    removeEndHook(first);
    removeEndHook(second);
}
