// The live table loop in real time against the kxsim program paced at the
// wire speed of 19200 baud 8N1, with no vehicle latency: how close the loop
// comes to the physical limit of one 15-byte request and one 15-byte reply
// per poll (15.6 ms, 64 polls a second). Target: 95 % or better.
//
// The program runs as it does for a user (offscreen): the control in process,
// COM1 the pseudo-terminal of `kxsim --pace`. The connect runs on the Status
// tab (VIN and catalogue read), thirteen fast rows go onto the first table
// page, and the Table tab starts its loop, each pass polling every row. The
// run is timed from the end of the first pass for a number of seconds
// (default 20); every row must show a value by then.
//
// Then the scan tool goes away while the loop runs (kxsim ends, its
// pseudo-terminal hangs up, as an adapter unplugged): the time from its end
// to the lost-communication dialog, which must not wait out the read
// time-outs of a silent car (seven seconds and more).
//
//   cmake -B build -DKX_BUILD_BENCH=ON
//   cmake --build build --target live_bench kxsim && build/bin/live_bench [SECONDS]
//
// With --unpaced kxsim answers as fast as it can: the time per poll is then
// our own cost and the pseudo-terminal's.
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/kxsim_process.h"
#include "tests/support/quorin_control.h"
#include "tools/kxsim/sim.h"

namespace {

constexpr double kWireMsPerPoll = 2 * 15 * 10 * 1000.0 / 19200.0;  // 15.625 ms

// The generic parameters of the default car, one fast row each.
const uint8_t kPids[] = {0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x14, 0x15};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    bool paced = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--unpaced") paced = false;
        else seconds = std::atof(argv[i]);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("KORVEXA_HOME", dir.path().toUtf8());

    // The default car, answering at once.
    const std::string scenario = dir.filePath(QStringLiteral("car.kxs")).toStdString();
    {
        std::ifstream in(kxsim::scenarioPath("default"));
        std::ofstream out(scenario);
        out << in.rdbuf() << "\ntiming delay=0 gap=0\n";
    }
    const std::string link = dir.filePath(QStringLiteral("COM1")).toStdString();
    // Paced at the wire speed, or not.
    kxtest::KxsimProcess kxsimProgram(link, scenario, paced ? std::vector<std::string>{"--pace"}
                                                           : std::vector<std::string>{});
    if (!kxsimProgram.ready()) {
        std::fprintf(stderr, "live_bench: kxsim did not start\n");
        return 1;
    }
    setenv("QUORIN_COM1", link.c_str(), 1);
    for (int n = 2; n <= 9; ++n)
        setenv(("QUORIN_COM" + std::to_string(n)).c_str(), dir.filePath(QStringLiteral("none")).toUtf8().constData(), 1);
    const auto ui = kx::installScriptedUi();
    korvexa::setQuorinFactory(kxtest::createQuorinControl);

    korvexa::form1& f = korvexa::theform1();
    using Clock = std::chrono::steady_clock;
    const auto connectStart = Clock::now();
    f.unconnected_DblClick();  // on the Status tab: the connect ends there
    const double connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    if (!korvexa::vehicleConnected() || korvexa::pidcnt < 1) {
        std::fprintf(stderr, "live_bench: the connect did not complete (connected: %s, catalogue rows: %g)\n",
                     korvexa::vehicleConnected() ? "yes" : "no", korvexa::pidcnt);
        return 1;
    }

    // Thirteen fast rows on the first table page, as the table item list puts them.
    const korvexa::TablePageView page = *korvexa::TablePageView::of(0);
    int row = 0;
    for (uint8_t pid : kPids) {
        const korvexa::ItemRef item = *korvexa::ItemRef::table(0, row);
        item.setItem(QString::number(0x01100000 + pid), QString());
        *item.speed() = 4;
        page.setRow(row, QStringLiteral("item"), QString());
        ++row;
    }

    Clock::time_point start;
    int passes = -1;  // counted from the end of the first pass
    int lastCycle = korvexa::cyclecnt;
    bool done = false;
    kx::setYieldHook([&] {
        if (done || korvexa::cyclecnt == lastCycle) return;
        lastCycle = korvexa::cyclecnt;
        if (++passes == 0) start = Clock::now();
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds && passes > 0) {
            done = true;
            f.SSTab1->setTab(0);
        }
    });
    const auto loopStart = Clock::now();
    f.SSTab1->setTab(1);  // the Table tab runs its loop until the hook stops it
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    kx::setYieldHook({});

    if (passes <= 0) {
        std::fprintf(stderr, "live_bench: the table loop did not run (connected: %s)\n",
                     korvexa::vehicleConnected() ? "yes" : "no");
        return 1;
    }
    for (int r = 0; r < row; ++r) {
        if (page.gridOfRow(r)->TextMatrix(r % korvexa::kGridRows, 1).isEmpty()) {
            std::fprintf(stderr, "live_bench: table row %d shows no value after %d passes\n", r, passes);
            return 1;
        }
    }

    // The tool goes away at the end of a pass of the loop started again.
    Clock::time_point goneAt, toldAt;
    QString told;
    lastCycle = korvexa::cyclecnt;
    kx::setYieldHook([&] {
        if (korvexa::cyclecnt == lastCycle || !kxsimProgram.ready()) return;
        kxsimProgram.stop();
        goneAt = Clock::now();
    });
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        toldAt = Clock::now();
        told = korvexa::theForm21().Label1->text();
    }});
    f.SSTab1->setTab(1);  // the loop ends with the dialog
    kx::setYieldHook({});
    if (kxsimProgram.ready()) {
        std::fprintf(stderr, "live_bench: the table loop did not run again\n");
        return 1;
    }
    if (told != QStringLiteral("Lost Communication With Vehicle")) {
        std::fprintf(stderr, "live_bench: with the tool gone, the dialog said \"%s\"\n", qPrintable(told));
        return 1;
    }
    const double polls = double(passes) * double(row);
    const double rate = polls / elapsed;
    const double limit = 1000.0 / kWireMsPerPoll;
    std::printf("live table loop, %d fast rows, %d passes in %.1f s (connect %.1f s, first pass %.1f s before)\n",
                row, passes, elapsed, connectSeconds, std::chrono::duration<double>(start - loopStart).count());
    std::printf("polls per second:  %.2f\n", rate);
    std::printf("time per poll:     %.3f ms\n", 1000.0 / rate);
    if (paced) {
        std::printf("paced limit:       %.2f (%.3f ms a poll on the wire)\n", limit, kWireMsPerPoll);
        std::printf("ratio:             %.1f %%  (target 95 %%)\n", 100.0 * rate / limit);
    } else {
        std::printf("(kxsim unpaced: the time per poll is the program's, the control's and the\n"
                    " pseudo-terminal's own, with a car that answers at once)\n");
    }
    std::printf("tool gone:         lost communication told after %.0f ms\n",
                std::chrono::duration<double, std::milli>(toldAt - goneAt).count());
    return 0;
}
