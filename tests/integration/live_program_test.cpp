// The program end to end in real time: quorin.so registered and created
// through the class registry as the program does, the kxsim program serving
// the default car on a pseudo-terminal as COM1. Connecting on the Table tab
// starts the table loop; Engine Speed moves; the car falls silent (SIGUSR1 to
// kxsim): lost communication; it answers again and Retry carries on. The
// tool goes away (kxsim ends): lost communication at once; Retry finds a new
// kxsim on the same link.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/kxsim_process.h"
#include "tests/support/port_line.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"
#include "common/build_paths.h"

namespace {

using namespace korvexa;

// The program in a fresh folder, its ports COM1 = link (the others named but
// absent), the control registered there; the main window loaded with Engine
// Speed on the first table page, whose catalogue this run already holds (the
// connect reads none), and the Table tab on show.
// The scripted UI services in place.
std::shared_ptr<kx::ScriptedUiServices> prepareProgram(const QDir& dir, const std::string& link) {
    kxtest::application();
    kxtest::resetProgram();
    auto ui = kx::installScriptedUi();
    setenv("QUORIN_COM1", link.c_str(), 1);
    for (int n = 2; n <= 9; ++n)
        setenv(("QUORIN_COM" + std::to_string(n)).c_str(), dir.filePath(QStringLiteral("none")).toUtf8().constData(), 1);
    qputenv("KORVEXA_HOME", dir.path().toUtf8());
    const QString registry = dir.filePath(QStringLiteral("registry.reg"));
    qputenv("KX_REGISTRY", registry.toUtf8());
    const std::string regsvr = kxcommon::inBuild(QUORIN_REGSVR_PATH) + " '" + kxcommon::inBuild(QUORIN_MODULE_PATH) + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(regsvr.c_str()), 0);
    setQuorinFactory({});

    form1& f = theform1();
    globVIN = QStringLiteral("1G1JC5444R7252367");
    f.lblVIN->setText(globVIN);
    itemlistarr[0][0] = QStringLiteral("17825804");
    tableitems[0][0][0] = QStringLiteral("17825804");
    TablePageView::of(0)->setRow(0, QStringLiteral("Engine Speed"), QString());
    f.SSTab1->setTab(1);
    return ui;
}

// Whatever a test ends with, the program goes back to before its start.
class LiveProgramIntegration : public ::testing::Test {
protected:
    void TearDown() override {
        kx::setYieldHook({});
        if (ui) kxtest::expectAnswersUsed(*ui);
        kxtest::resetProgram();
    }
    std::shared_ptr<kx::ScriptedUiServices> ui;
};

TEST_F(LiveProgramIntegration, TableLoopLostCommunicationAndRetry) {
    const QDir dir(kxtest::testFolder("program"));
    ASSERT_TRUE(dir.exists());
    const std::string link = dir.filePath(QStringLiteral("COM1")).toStdString();
    kxtest::KxsimProcess kxsim(link, "default");
    ASSERT_TRUE(kxsim.ready());
    ui = prepareProgram(dir, link);
    form1& f = theform1();

    std::set<QString> before, after;
    bool silenced = false;
    bool retried = false;
    int maxDepth = 0;
    kx::setYieldHook([&] {
        maxDepth = std::max(maxDepth, liveLoopDepth());
        if (!liveLoopRunning()) return;
        const QString cell = f.MSHFlexGrid1[0]->TextMatrix(0, 1);
        if (cell.isEmpty()) return;
        (retried ? after : before).insert(cell);
        if (!silenced && before.size() >= 5) {
            silenced = true;
            EXPECT_TRUE(kxsim.toggleSilence()) << kxsim.output();
        }
        if (after.size() >= 5) f.SSTab1->setTab(0);
    });
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        EXPECT_TRUE(kxsim.toggleSilence()) << kxsim.output();
        retried = true;
        theForm21().cmdRetry->click();
    }});
    f.unconnected_DblClick();

    EXPECT_EQ(reason, QStringLiteral("Lost Communication With Vehicle"));
    EXPECT_GE(before.size(), 5u);
    EXPECT_GE(after.size(), 5u);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(liveLoopRunning());
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

// The scan tool goes away while the table loop runs: kxsim ends and its
// pseudo-terminal hangs up, as an adapter that is unplugged. The
// lost-communication dialog comes and finds nothing on COM1; a new kxsim on
// the same link is found by Retry, and the loop carries on. That the dialog
// comes without the time-outs a silent car costs is checked in virtual time
// (korvexa_live_test); live_bench gives the figure in real time.
TEST_F(LiveProgramIntegration, AToolThatGoesAwayIsFoundAgainByRetry) {
    const QDir dir(kxtest::testFolder("program"));
    ASSERT_TRUE(dir.exists());
    const std::string link = dir.filePath(QStringLiteral("COM1")).toStdString();
    auto kxsim = std::make_unique<kxtest::KxsimProcess>(link, "default");
    ASSERT_TRUE(kxsim->ready());
    ui = prepareProgram(dir, link);
    form1& f = theform1();

    std::set<QString> before, after;
    bool retried = false;
    kx::setYieldHook([&] {
        if (!liveLoopRunning()) return;
        const QString cell = f.MSHFlexGrid1[0]->TextMatrix(0, 1);
        if (cell.isEmpty()) return;
        (retried ? after : before).insert(cell);
        if (kxsim && !retried && before.size() >= 5) kxsim.reset();
        if (after.size() >= 5) f.SSTab1->setTab(0);
    });
    QString reason;
    kxtest::PortLine com1;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        com1 = kxtest::portLine(*theForm21().lblInfo[0]);
        kxsim = std::make_unique<kxtest::KxsimProcess>(link, "default");
        ASSERT_TRUE(kxsim->ready());
        retried = true;
        theForm21().cmdRetry->click();
    }});
    f.unconnected_DblClick();

    EXPECT_EQ(reason, QStringLiteral("Lost Communication With Vehicle"));
    // The device COM1 named is gone with the tool.
    EXPECT_TRUE(kxtest::namesDevice(com1, QString::fromStdString(link),
                                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_GE(before.size(), 5u);
    EXPECT_GE(after.size(), 5u) << "Retry found the tool again";
    EXPECT_FALSE(liveLoopRunning());
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

}  // namespace
