/*
 * Brings the program to a known start state and scripts what surrounds it: UI answers, control,
 * time, screen and program folder. Set-up resets first, then installs the fixture's own services,
 * and tear-down checks the scripted answers before it resets again. Between the two, a test
 * prepares files or the scan tool's replies and then loads the main window, which is what starts
 * the program. The program's state is global, so one missed reset would carry over into the next
 * test.
 */
#include "tests/support/program_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextStream>

#include "korvexa/connection/neighbours.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/twips.h"

namespace kxtest {

void resetProgramGlobals();  // program_globals.cpp, with programGlobals()

void resetProgram() {
    // The splash's timer as the program sets it (taken before a test could
    // change it: the first reset comes before the first test's body).
    static const int splashInterval = korvexa::frmSplash::timerInterval;
    korvexa::frmSplash::timerInterval = splashInterval;
    // The forms the Trouble Codes page opens, as the program reaches them
    // (taken as the splash's timer is).
    static const korvexa::NeighbourForms neighbours = korvexa::neighbourForms();
    korvexa::neighbourForms() = neighbours;
    kx::discardAllForms();
    kx::resetProgramEnd();
    korvexa::logRecorder().close();
    korvexa::itemDialogs() = korvexa::ItemDialogs{};
    korvexa::graphPopupConfigure() = {};
    korvexa::graphPlayback() = korvexa::GraphPlaybackState{};
    korvexa::liveGraphPoint() = korvexa::LiveGraphPoint{};
    korvexa::VehicleExchange::onRelease() = {};
    korvexa::setQuorinFactory({});
    kx::setUi(nullptr);
    kx::setYieldHook({});
    kx::resetTimeSource();
    kx::setDpiOverride(0);
    kx::setScreenMetricsOverride(std::nullopt);
    kx::setSystemFontHeightOverride(std::nullopt);
    kx::setShippedFolderOverride(std::nullopt);
    resetProgramGlobals();
    korvexa::clearReadings();
}

void ProgramTest::SetUp() {
    application();
    // The reset must come before the installs below, because it clears the UI services, the
    // control factory and the time and yield hooks.
    resetProgram();
    ASSERT_TRUE(home.exists());
    qputenv("KORVEXA_HOME", home.path().toUtf8());
    ui = kx::installScriptedUi();
    kx::setDpiOverride(96);
    kx::setTimeSource([this] { return now; });
    kx::setYieldHook([this] {
        now += step;
        // Time is seconds since midnight and wraps there: 86399.98 plus a step of 0.05 becomes
        // 0.03.
        if (now >= 86400.0) now -= 86400.0;
    });
    korvexa::setQuorinFactory([this](kxauto::DispatchClient& out) {
        out = quorin.client();
        return S_OK;
    });
    scanToolPresent();
}

void ProgramTest::TearDown() {
    // Checked before the reset detaches the services. The pointer is still null when set-up
    // stopped at its folder assertion.
    if (ui) expectAnswersUsed(*ui);
    resetProgram();
}

void setConnection(korvexa::Connection state, int32_t toolFamily) {
    korvexa::connection = state;
    // Only these two states record a tool; for the others the last recorded one stays in place.
    if (state == korvexa::Connection::Connected || state == korvexa::Connection::Lost)
        korvexa::connectedTool = {toolFamily, false};
    // Asking for theform1() loads the window, so the check keeps this call from starting the
    // program as a side effect.
    if (kx::isLoaded<korvexa::form1>()) korvexa::showConnection(korvexa::theform1());
}

void expectAnswersUsed(kx::ScriptedUiServices& ui) {
    for (const QString& fault : ui.answerFaults()) ADD_FAILURE() << "scripted answer: " << fault.toStdString();
    // Dropped once reported, so a second check does not report the same answers again.
    ui.dropAnswers();
}

// The overrides are set before the window loads, so that its start-up already sees them. Sizes are
// in twips: at the 96 dpi of set-up a pixel is 15 twips, so 15360 by 11520 is a screen of 1024 by
// 768 pixels. The work area is the whole screen.
void ProgramTest::startProgram() {
    kx::ScreenMetrics m;
    m.workAreaWidth = screenWidth;
    m.workAreaHeight = screenHeight;
    m.screenWidth = screenWidth;
    m.screenHeight = screenHeight;
    kx::setScreenMetricsOverride(m);
    kx::setSystemFontHeightOverride(fontHeight);
    korvexa::theform1();
}

void ProgramTest::writeStateFile(const QStringList& lines) {
    QFile f(kx::stateFile(QStringLiteral("Korvexa.KXD")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // Declared after the file, the stream is destroyed first and flushes its text while the file
    // is still open.
    QTextStream out(&f);
    for (const QString& l : lines) out << l << "\n";
}

// Borrows the live window and catalogue to save the file. It loads the main window if needed, and
// rows must fit into supportedarr. The whole catalogue is emptied afterwards, so call this before
// a test fills it.
QString ProgramTest::writeCarConfiguration(const QString& vin, const std::vector<CatalogueRow>& rows) {
    korvexa::form1& f = korvexa::theform1();
    const QString shownVin = f.lblVIN->text();
    f.lblVIN->setText(vin);
    for (size_t r = 0; r < rows.size(); ++r) {
        korvexa::supportedarr[r][0] = QString::number(rows[r].code);
        korvexa::supportedarr[r][2] = rows[r].name;
        korvexa::supportedarr[r][3] = rows[r].unit;
    }
    const QString path = home.filePath(QStringLiteral("car.kxc"));
    // A failed save is recorded without returning, so the catalogue and the VIN label are still
    // put back.
    EXPECT_TRUE(korvexa::saveConfigFile(path));
    for (auto& row : korvexa::supportedarr)
        for (auto& c : row) c.clear();
    f.lblVIN->setText(shownVin);
    return path;
}

void ProgramTest::scanToolPresent() {
    quorin.setResult(quorin_ids::DISPID_GetComPort, 256);
    quorin.setResult(quorin_ids::DISPID_SetComPort, 0x101);
    quorin.setIdentification(identification(12, 1, 1, 0, 5, 8, 1, 2));
}

// Overwrites the three replies that set-up scripted through scanToolPresent; call it before the
// program first asks for them.
void ProgramTest::scanToolAbsent() {
    quorin.setResult(quorin_ids::DISPID_GetComPort, 0);
    quorin.setResult(quorin_ids::DISPID_SetComPort, 9);
    quorin.setIdentification({});
}

}  // namespace kxtest
