// The live table loop in real time against the kxsim program paced at the
// wire speed of 19200 baud 8N1, with no vehicle latency: how close the loop
// comes to the physical limit of one 15-byte request and one 15-byte reply
// per poll (15.6 ms, 64 polls a second). Target: 95 % or better. Then the
// same on the car of two modules, whose vehicle speed both modules answer:
// its limit counts every module's reply frame.
//
// The program runs as it does for a user (offscreen): the control in process,
// COM1 the pseudo-terminal of `kxsim --pace`. The connect runs on the Status
// tab (VIN and catalogue read), a fast row for each PID of the car goes onto
// the first table page (thirteen on the default car, nine on the car of two
// modules), and the Table tab starts its loop, each pass polling every row.
// Each car's run is timed from the end of its first pass for a number of
// seconds (default 20); every row must show a value by then. The user
// disconnects between the two cars.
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

#include <algorithm>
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

// One 15-byte frame at 19200 baud 8N1.
constexpr double kFrameMs = 15 * 10 * 1000.0 / 19200.0;
constexpr double kWireMsPerPoll = 2 * kFrameMs;  // 15.625 ms: a request and one reply

// The generic parameters of the default car, one fast row each.
const std::vector<uint8_t> kPids = {0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x14, 0x15};
// Those of the car of two modules: the engine module's, vehicle speed (both
// modules answer it) and fuel pressure (the transmission's alone).
const std::vector<uint8_t> kTwoModulePids = {0x03, 0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x11, 0x1C, 0x0A};

struct Car {
    const char* name;  // a shipped scenario
    std::vector<uint8_t> pids;
};

struct Figures {
    int rows = 0;
    int passes = 0;
    double elapsed = 0, connect = 0, firstPass = 0;
    double wireMsPerPass = 0;  // the request and every module's reply frame of each row
};

// The wire time of one pass: each row's request, and a reply frame from each
// module of the car that answers its PID.
double wireMsPerPass(const kxsim::Scenario& s, const std::vector<uint8_t>& pids) {
    double ms = 0;
    for (uint8_t pid : pids) {
        int frames = 0;
        for (uint8_t m : s.functionalModules()) frames += s.moduleData(m).pids.count(pid) ? 1 : 0;
        ms += kFrameMs * (1 + std::max(frames, 1));
    }
    return ms;
}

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
    for (int n = 2; n <= 9; ++n)
        setenv(("QUORIN_COM" + std::to_string(n)).c_str(), dir.filePath(QStringLiteral("none")).toUtf8().constData(), 1);
    const auto ui = kx::installScriptedUi();
    korvexa::setQuorinFactory(kxtest::createQuorinControl);
    korvexa::form1& f = korvexa::theform1();
    using Clock = std::chrono::steady_clock;

    // Each car answering at once, on its own link: the default car, then the
    // car of two modules (the user disconnects and plugs the tool into it).
    const Car cars[] = {{"default", kPids}, {"two-modules", kTwoModulePids}};
    std::unique_ptr<kxtest::KxsimProcess> kxsimProgram;
    std::vector<Figures> figures;
    for (const Car& car : cars) {
        const std::string scenario = dir.filePath(QStringLiteral("%1.kxs").arg(car.name)).toStdString();
        {
            std::ifstream in(kxsim::scenarioPath(car.name));
            std::ofstream out(scenario);
            out << in.rdbuf() << "\ntiming delay=0 gap=0\n";
        }
        const std::string link = dir.filePath(QStringLiteral("COM1-%1").arg(car.name)).toStdString();
        // Paced at the wire speed, or not.
        if (kxsimProgram) kxsimProgram->stop();
        kxsimProgram = std::make_unique<kxtest::KxsimProcess>(
            link, scenario, paced ? std::vector<std::string>{"--pace"} : std::vector<std::string>{});
        if (!kxsimProgram->ready()) {
            std::fprintf(stderr, "live_bench: kxsim did not start for the %s car\n", car.name);
            return 1;
        }
        setenv("QUORIN_COM1", link.c_str(), 1);

        Figures fig;
        const auto connectStart = Clock::now();
        f.unconnected_DblClick();  // on the Status tab: the connect ends there
        fig.connect = std::chrono::duration<double>(Clock::now() - connectStart).count();
        if (!korvexa::vehicleConnected() || korvexa::pidcnt < 1) {
            std::fprintf(stderr, "live_bench: the connect to the %s car did not complete (connected: %s, catalogue rows: %g)\n",
                         car.name, korvexa::vehicleConnected() ? "yes" : "no", korvexa::pidcnt);
            for (const kx::UiCall& c : ui->calls())
                std::fprintf(stderr, "live_bench: the window showed %s %s\n", qPrintable(c.title), qPrintable(c.text));
            if (kx::isLoaded<korvexa::Form21>())
                std::fprintf(stderr, "live_bench: the dialog said \"%s\"\n", qPrintable(korvexa::theForm21().Label1->text()));
            return 1;
        }

        // A fast row a PID on the first table page, as the table item list
        // puts them; the rows of the car before emptied.
        const korvexa::TablePageView page = *korvexa::TablePageView::of(0);
        for (int row = 0; row < 2 * korvexa::kGridRows; ++row) {
            const korvexa::ItemRef item = *korvexa::ItemRef::table(0, row);
            if (row < int(car.pids.size())) {
                item.setItem(QString::number(0x01100000 + car.pids[size_t(row)]), QString());
                *item.speed() = 4;
                page.setRow(row, QStringLiteral("item"), QString());
            } else {
                item.clearItem();
                page.setRow(row, QString(), QString());
            }
        }
        fig.rows = int(car.pids.size());
        fig.wireMsPerPass = wireMsPerPass(kxsim::loadScenario(scenario), car.pids);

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
        fig.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        fig.firstPass = std::chrono::duration<double>(start - loopStart).count();
        kx::setYieldHook({});
        fig.passes = passes;

        if (passes <= 0) {
            std::fprintf(stderr, "live_bench: the table loop did not run on the %s car (connected: %s)\n", car.name,
                         korvexa::vehicleConnected() ? "yes" : "no");
            return 1;
        }
        for (int r = 0; r < fig.rows; ++r) {
            if (page.gridOfRow(r)->TextMatrix(r % korvexa::kGridRows, 1).isEmpty()) {
                std::fprintf(stderr, "live_bench: table row %d of the %s car shows no value after %d passes\n", r,
                             car.name, passes);
                return 1;
            }
        }
        figures.push_back(fig);
        if (&car != &cars[std::size(cars) - 1]) f.connected_DblClick();  // disconnect
    }

    // The tool goes away at the end of a pass of the loop started again.
    Clock::time_point goneAt, toldAt;
    QString told;
    int lastCycle = korvexa::cyclecnt;
    kx::setYieldHook([&] {
        if (korvexa::cyclecnt == lastCycle || !kxsimProgram->ready()) return;
        kxsimProgram->stop();
        goneAt = Clock::now();
    });
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        toldAt = Clock::now();
        told = korvexa::theForm21().Label1->text();
    }});
    f.SSTab1->setTab(1);  // the loop ends with the dialog
    kx::setYieldHook({});
    if (kxsimProgram->ready()) {
        std::fprintf(stderr, "live_bench: the table loop did not run again\n");
        return 1;
    }
    if (told != QStringLiteral("Lost Communication With Vehicle")) {
        std::fprintf(stderr, "live_bench: with the tool gone, the dialog said \"%s\"\n", qPrintable(told));
        return 1;
    }
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figures& fig = figures[i];
        const double polls = double(fig.passes) * double(fig.rows);
        const double rate = polls / fig.elapsed;
        const double wirePerPoll = fig.wireMsPerPass / fig.rows;
        const double limit = 1000.0 / wirePerPoll;
        const char* label = i == 0 ? "" : " (two modules)";
        std::printf("live table loop%s, %d fast rows, %d passes in %.1f s (connect %.1f s, first pass %.1f s before)\n",
                    label, fig.rows, fig.passes, fig.elapsed, fig.connect, fig.firstPass);
        std::printf("polls per second%s:  %.2f\n", label, rate);
        std::printf("time per poll%s:     %.3f ms\n", label, 1000.0 / rate);
        if (paced) {
            std::printf("paced limit%s:       %.2f (%.3f ms a poll on the wire, every module's reply counted)\n", label,
                        limit, wirePerPoll);
            std::printf("ratio%s:             %.1f %%  (target 95 %%)\n", label, 100.0 * rate / limit);
        }
    }
    if (!paced)
        std::printf("(kxsim unpaced: the time per poll is the program's, the control's and the\n"
                    " pseudo-terminal's own, with a car that answers at once)\n");
    std::printf("tool gone:         lost communication told after %.0f ms\n",
                std::chrono::duration<double, std::milli>(toldAt - goneAt).count());
    return 0;
}
