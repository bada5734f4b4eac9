// The live loops in real time against the kxsim program paced at the wire
// speed of 19200 baud 8N1, with no vehicle latency: how close each loop comes
// to its car's own wire limit. Target: 97 % or better on each setup.
//
// A car's wire limit is the wire time of one pass with nothing wasted: what
// the wire must carry for each value, its request and the car's frames up to
// and including the owner's answer (or refusal), and on a gauge page the
// lamp check after the pass with the frames up to the last module's answer.
// Frames sent after those (another module's answer to the same request)
// come in while the next request goes out, so they cost no time. The frames
// are those the simulator sends to these requests on that car. On the
// default car that is one 15-byte request and one 15-byte reply a poll:
// 15.6 ms, 64 polls a second.
//
// The setups (the table kSetups below), each on its own kxsim:
//   - the two-modules car connected through a remembered configuration (the
//     state file names a configuration for its VIN: no catalogue scan, the
//     modules read before the first poll). Only a process's first connect
//     loads a remembered configuration, so this one comes first;
//   - the default car, a fast table row for each of its thirteen PIDs;
//   - the lacking-module car on a four-gauge page, with the lamp check after
//     every pass;
//   - the default car refusing vehicle speed ($22) on every poll, the same
//     thirteen rows;
//   - the two-modules car after a catalogue scan, nine rows.
//
// The program runs as it does for a user (offscreen): the control in process,
// COM1 the pseudo-terminal of `kxsim --verbose`. The connect runs on the
// Status tab with kxsim at full speed (a catalogue scan, some 600 requests,
// takes about 13 s paced); then kxsim paces the wire, the items go onto the
// first page, and the page's main tab starts its loop, each pass polling
// every item. Each setup's run is timed from the end of its first pass for a
// number of seconds (default 20); every item must show a value by then, but
// a refused row. The user disconnects between two setups.
//
// kxsim's log of the frames gives, over the timed passes, the requests
// written to the car per value shown (target 1.0; with a refused row per row
// polled; the lamp check's request not counted on a gauge page), the
// keep-alive frames (target 0), and the frames a pass against those the
// limit counts. The ratio is 100 % at most.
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
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/gauge_views.h"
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
constexpr uint8_t kLampPid = 0x01;

// The generic parameters of the default car.
const std::vector<uint8_t> kPids = {0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x14, 0x15};
// Those of the car of two modules: the engine module's, vehicle speed (both
// modules answer it) and fuel pressure (the transmission's alone; the engine
// module refuses it).
const std::vector<uint8_t> kTwoModulePids = {0x03, 0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x11, 0x1C, 0x0A};
// Four gauges on the lacking-module car: the engine's alone, one both
// modules answer, the transmission's alone, the engine's again.
const std::vector<uint8_t> kLackingGauges = {0x0C, 0x0D, 0x0A, 0x11};

enum class Connect { Scan, Remembered };
enum class Page { Table, Gauges };

struct Setup {
    const char* label;  // of its figures ("ratio (LABEL):"); "" for the default car
    const char* what;
    const char* car;                  // a shipped scenario
    std::vector<std::string> faults;  // scenario lines added to it
    Connect connect;
    Page page;
    std::vector<uint8_t> pids;          // an item each, polled on every pass
    std::optional<uint8_t> refusedPid;  // its row shows no value
};

const Setup kSetups[] = {
    {"two modules, remembered", "the two-modules car, remembered configuration (no scan)", "two-modules", {},
     Connect::Remembered, Page::Table, kTwoModulePids, {}},
    {"", "the default car", "default", {}, Connect::Scan, Page::Table, kPids, {}},
    {"lacking module", "the lacking-module car, gauges and the lamp check", "lacking-module", {}, Connect::Scan,
     Page::Gauges, kLackingGauges, {}},
    {"refused row", "the default car refusing vehicle speed ($22)", "default", {"fault pid 0D negative 22"},
     Connect::Scan, Page::Table, kPids, 0x0D},
    {"two modules", "the two-modules car after a catalogue scan", "two-modules", {}, Connect::Scan, Page::Table,
     kTwoModulePids, {}},
};

// The frames on the wire, from what `kxsim --verbose` says of each: "-> HEX"
// a request it took, "<- HEX" reply bytes it wrote.
struct Wire {
    long requests = 0;    // every frame to the tool
    long vehicle = 0;     // requests to the car
    long bitmaps = 0;     // of them, service $01 PID $00 (the modules read)
    long keepAlives = 0;  // keep-alive frames
    long replyBytes = 0;

    Wire operator-(const Wire& o) const {
        return {requests - o.requests, vehicle - o.vehicle, bitmaps - o.bitmaps, keepAlives - o.keepAlives,
                replyBytes - o.replyBytes};
    }
    double replies() const { return double(replyBytes) / 15.0; }
};

class WireLog {
public:
    void take(const std::string& text) {
        partial_ += text;
        size_t end;
        while ((end = partial_.find('\n')) != std::string::npos) {
            line(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }
    const Wire& wire() const { return wire_; }
    // Another kxsim's output follows: a line the last one left unended goes.
    void restart() { partial_.clear(); }

private:
    void line(const std::string& l) {
        const bool request = l.rfind("-> ", 0) == 0;
        if (!request && l.rfind("<- ", 0) != 0) return;
        std::istringstream in(l.substr(3));
        std::vector<uint8_t> bytes;
        unsigned b;
        while (in >> std::hex >> b) bytes.push_back(uint8_t(b));
        if (!request) {
            wire_.replyBytes += long(bytes.size());
            return;
        }
        if (bytes.size() != 15) return;
        ++wire_.requests;
        const kxsim::RequestKind k = kxsim::requestKind(bytes.data());
        if (k.kind == kxsim::RequestKind::KeepAlive) ++wire_.keepAlives;
        if (k.kind != kxsim::RequestKind::Vehicle) return;
        ++wire_.vehicle;
        if (k.code == 0x01 && bytes[5] == 0x00) ++wire_.bitmaps;
    }

    std::string partial_;
    Wire wire_;
};

// One pass as the car's wire limit counts it: a functional service $01
// request for each item (and the lamp's after a gauge pass), and the frames
// the simulator answers it with on that car up to the last one awaited
// (awaitedFrames).
struct PassFrames {
    int requests = 0;
    int replies = 0;
    double ms() const { return kFrameMs * (requests + replies); }
};

// The frames of a functional request's answer that the wire must carry
// before the next request: those up to and including the last one awaited.
// A value awaits its owner's frame: the engine module's answer where it
// answers the PID, else the lowest-addressed module's that does, else the
// engine module's refusal. The lamp awaits every module that answers it.
// Where none of them sends a frame, every frame counts.
int awaitedFrames(const std::vector<kxsim::Reply>& replies, bool lamp) {
    constexpr uint8_t kEngine = 0x10;
    auto sender = [](const kxsim::Reply& r) { return r.bytes.size() > 3 ? r.bytes[3] : uint8_t(0); };
    auto answers = [](const kxsim::Reply& r) { return r.bytes.size() > 4 && r.bytes[4] == 0x41; };
    std::optional<uint8_t> owner;
    for (const kxsim::Reply& r : replies) {
        if (!answers(r)) continue;
        if (lamp || sender(r) == kEngine) owner = sender(r);
        else if (!owner || (*owner != kEngine && sender(r) < *owner)) owner = sender(r);
    }
    if (!owner) owner = kEngine;
    int last = -1;
    for (size_t i = 0; i < replies.size(); ++i) {
        const kxsim::Reply& r = replies[i];
        if (lamp ? answers(r) : sender(r) == *owner) {
            last = int(i);
            if (!lamp) break;
        }
    }
    return last < 0 ? int(replies.size()) : last + 1;
}

PassFrames limitPass(const std::string& scenario, const Setup& s) {
    kxsim::Simulator sim(kxsim::loadScenario(scenario));
    PassFrames p;
    auto ask = [&](uint8_t pid) {
        const std::array<uint8_t, 15> f = {0x01, 0x68, 0x6A, 0xF1, 0x01, pid, 0, 0, 0, 0, 0, 0x05, 0, 0, 0x04};
        ++p.requests;
        p.replies += awaitedFrames(sim.answer(f.data(), 0), pid == kLampPid);
    };
    for (uint8_t pid : s.pids) ask(pid);
    if (s.page == Page::Gauges) ask(kLampPid);
    return p;
}

struct Figures {
    const Setup* setup = nullptr;
    int passes = 0;
    double elapsed = 0, connect = 0, firstPass = 0;
    PassFrames limit;
    Wire timed;               // over the timed passes
    Wire first;               // the first pass (a connect without a scan reads the modules there)
    long connectBitmaps = 0;  // bitmap requests of the connect itself
};

// The configuration the state file remembers for the car of `vin`: its
// catalogue the page's parameters, written as the program saves one.
bool rememberConfiguration(korvexa::form1& f, const QString& path, const QString& vin, const std::vector<uint8_t>& pids) {
    f.lblVIN->setText(vin);
    for (size_t r = 0; r < pids.size(); ++r) {
        korvexa::supportedarr[r][0] = QString::number(0x01100000 + pids[r]);
        korvexa::supportedarr[r][2] = QStringLiteral("PID %1").arg(pids[r], 2, 16, QLatin1Char('0')).toUpper();
        korvexa::supportedarr[r][3] = QStringLiteral(".");
    }
    const bool saved = korvexa::saveConfigFile(path);
    for (auto& row : korvexa::supportedarr)
        for (auto& c : row) c.clear();
    f.lblVIN->setText(QString());
    QFile state(korvexa::stateFilePath());
    if (!saved || !state.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream(&state) << "Version 1.11\n\n" << path << "\n" << vin << "\n";
    return true;
}

// The setup's items on the first page of its kind, as the item lists put
// them, with a marker where the value goes; the table's other rows emptied.
void placeItems(const Setup& s) {
    if (s.page == Page::Gauges) {
        for (int slot = 0; slot < korvexa::kGauge4PerPage; ++slot) {
            const korvexa::ItemRef item = *korvexa::ItemRef::gauge(korvexa::kGauge4PerPage, slot);
            item.setItem(QString::number(0x01100000 + s.pids[size_t(slot)]), QString());
            *item.speed() = 4;
            korvexa::GaugeSlotView::of(korvexa::kGauge4PerPage, slot)->readout()->setText(QStringLiteral("item"));
        }
        return;
    }
    const korvexa::TablePageView page = *korvexa::TablePageView::of(0);
    for (int row = 0; row < 2 * korvexa::kGridRows; ++row) {
        const korvexa::ItemRef item = *korvexa::ItemRef::table(0, row);
        if (row < int(s.pids.size())) {
            item.setItem(QString::number(0x01100000 + s.pids[size_t(row)]), QString());
            *item.speed() = 4;
            page.setRow(row, QStringLiteral("item"), QString());
        } else {
            item.clearItem();
            page.setRow(row, QString(), QString());
        }
    }
}

// The first item that shows no value, -1 when each shows one (a refused row
// is not asked to).
int itemWithoutValue(const Setup& s) {
    for (int i = 0; i < int(s.pids.size()); ++i) {
        if (s.refusedPid == s.pids[size_t(i)]) continue;
        const QString shown =
            s.page == Page::Gauges
                ? korvexa::GaugeSlotView::of(korvexa::kGauge4PerPage, i)->readout()->text()
                : korvexa::TablePageView::of(0)->gridOfRow(i)->TextMatrix(i % korvexa::kGridRows, 1);
        if (shown.isEmpty() || shown == QStringLiteral("item")) return i;
    }
    return -1;
}

// "NAME:" or "NAME (LABEL):", padded to one column.
std::string key(const char* name, const char* label) {
    std::string k = name;
    if (*label) k += std::string(" (") + label + ")";
    k += ":";
    k.resize(std::max<size_t>(k.size() + 1, 38), ' ');
    return k;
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

    // Each setup on its own link and kxsim (the user disconnects and plugs
    // the tool into the next car). kxsim's frames are read at every yield.
    std::unique_ptr<kxtest::KxsimProcess> kxsimProgram;
    WireLog wire;
    size_t wireRead = 0;  // of kxsim's output
    auto readWire = [&] {
        if (!kxsimProgram) return;
        kxsimProgram->readAvailable();
        wire.take(kxsimProgram->output().substr(wireRead));
        wireRead = kxsimProgram->output().size();
    };
    std::vector<Figures> figures;
    int n = 0;
    for (const Setup& s : kSetups) {
        ++n;
        const std::string scenario = dir.filePath(QStringLiteral("setup%1.kxs").arg(n)).toStdString();
        {
            std::ifstream in(kxsim::scenarioPath(s.car));
            std::ofstream out(scenario);
            out << in.rdbuf() << "\ntiming delay=0 gap=0\n";
            for (const std::string& line : s.faults) out << line << "\n";
        }
        if (s.connect == Connect::Remembered) {
            if (korvexa::connectedonce) {
                std::fprintf(stderr, "live_bench: %s: only a process's first connect loads a remembered configuration\n",
                             s.what);
                return 1;
            }
            const QString vin = QString::fromStdString(kxsim::loadScenario(scenario).vin);
            if (!rememberConfiguration(f, dir.filePath(QStringLiteral("car%1.kxc").arg(n)), vin, s.pids)) {
                std::fprintf(stderr, "live_bench: %s: the configuration could not be written\n", s.what);
                return 1;
            }
        }
        const std::string link = dir.filePath(QStringLiteral("COM1-%1").arg(n)).toStdString();
        readWire();
        if (kxsimProgram) kxsimProgram->stop();
        kxsimProgram = std::make_unique<kxtest::KxsimProcess>(link, scenario, std::vector<std::string>{"--verbose"});
        wireRead = 0;
        wire.restart();
        if (!kxsimProgram->ready()) {
            std::fprintf(stderr, "live_bench: kxsim did not start for %s\n", s.what);
            return 1;
        }
        setenv("QUORIN_COM1", link.c_str(), 1);

        Figures fig;
        fig.setup = &s;
        kx::setYieldHook(readWire);
        readWire();
        const Wire beforeConnect = wire.wire();
        const auto connectStart = Clock::now();
        f.unconnected_DblClick();  // on the Status tab: the connect ends there
        fig.connect = std::chrono::duration<double>(Clock::now() - connectStart).count();
        readWire();
        fig.connectBitmaps = (wire.wire() - beforeConnect).bitmaps;
        if (!korvexa::vehicleConnected() || korvexa::pidcnt < 1) {
            std::fprintf(stderr, "live_bench: the connect to %s did not complete (connected: %s, catalogue rows: %g)\n",
                         s.what, korvexa::vehicleConnected() ? "yes" : "no", korvexa::pidcnt);
            for (const kx::UiCall& c : ui->calls())
                std::fprintf(stderr, "live_bench: the window showed %s %s\n", qPrintable(c.title), qPrintable(c.text));
            if (kx::isLoaded<korvexa::Form21>())
                std::fprintf(stderr, "live_bench: the dialog said \"%s\"\n", qPrintable(korvexa::theForm21().Label1->text()));
            return 1;
        }
        // The connect was the one the setup names: a scan reads the support
        // bitmaps, a remembered configuration does not.
        if ((fig.connectBitmaps > 0) != (s.connect == Connect::Scan)) {
            std::fprintf(stderr, "live_bench: the connect to %s asked %ld support bitmaps\n", s.what, fig.connectBitmaps);
            return 1;
        }
        if (s.page == Page::Gauges && korvexa::gaugeLayoutOf(0) != korvexa::kGauge4PerPage) {
            std::fprintf(stderr, "live_bench: the first gauge page is not of four gauges\n");
            return 1;
        }
        // Paced from here on, the connect having run at full speed.
        bool pacedNow = false;
        if (paced && !(kxsimProgram->togglePace(&pacedNow) && pacedNow)) {
            std::fprintf(stderr, "live_bench: kxsim did not take up the pacing for %s\n", s.what);
            return 1;
        }
        placeItems(s);
        fig.limit = limitPass(scenario, s);

        readWire();
        const Wire beforeLoop = wire.wire();
        Clock::time_point start;
        Wire atStart;
        int passes = -1;  // counted from the end of the first pass
        int lastCycle = korvexa::cyclecnt;
        bool done = false;
        // kxsim's frames read at the end of each pass alone (a pass's lines
        // are far fewer than its pipe holds), not in the middle of the
        // loop's polls.
        kx::setYieldHook([&] {
            if (done || korvexa::cyclecnt == lastCycle) return;
            lastCycle = korvexa::cyclecnt;
            readWire();
            if (++passes == 0) {
                start = Clock::now();
                atStart = wire.wire();
                fig.first = atStart - beforeLoop;
            }
            if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds && passes > 0) {
                done = true;
                fig.timed = wire.wire() - atStart;
                f.SSTab1->setTab(0);
            }
        });
        const auto loopStart = Clock::now();
        if (s.page == Page::Gauges && f.SSTab2->Tab() != 0) f.SSTab2->setTab(0);
        f.SSTab1->setTab(s.page == Page::Gauges ? 2 : 1);  // the page's loop runs until the hook stops it
        fig.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        fig.firstPass = std::chrono::duration<double>(start - loopStart).count();
        kx::setYieldHook(readWire);
        fig.passes = passes;

        if (passes <= 0 || !done) {
            std::fprintf(stderr, "live_bench: the loop did not run on %s (connected: %s)\n", s.what,
                         korvexa::vehicleConnected() ? "yes" : "no");
            return 1;
        }
        if (const int i = itemWithoutValue(s); i >= 0) {
            std::fprintf(stderr, "live_bench: item %d of %s shows no value after %d passes\n", i, s.what, passes);
            return 1;
        }
        figures.push_back(fig);
        if (&s != &kSetups[std::size(kSetups) - 1]) f.connected_DblClick();  // disconnect
    }

    // The tool goes away at the end of a pass of the table loop started again.
    Clock::time_point goneAt, toldAt;
    QString told;
    int lastCycle = korvexa::cyclecnt;
    kx::setYieldHook([&] {
        if (korvexa::cyclecnt == lastCycle || !kxsimProgram->ready()) return;
        readWire();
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

    for (const Figures& fig : figures) {
        const Setup& s = *fig.setup;
        const char* l = s.label;
        const int items = int(s.pids.size());
        const double passRate = fig.passes / fig.elapsed;
        const double rate = passRate * items;
        const bool lamp = s.page == Page::Gauges;
        std::printf("== %s: %d %s%s, %d passes in %.1f s (connect %.1f s%s; first pass %.2f s before, "
                    "%ld requests, %ld of them support bitmaps)\n",
                    s.what, items, lamp ? "gauges" : "fast rows", lamp ? " and the lamp check" : "", fig.passes,
                    fig.elapsed, fig.connect, s.connect == Connect::Scan ? ", a scan" : ", no scan", fig.firstPass,
                    fig.first.vehicle, fig.first.bitmaps);
        std::printf("%s%.2f\n", key("polls per second", l).c_str(), rate);
        std::printf("%s%.3f ms\n", key("time per poll", l).c_str(), 1000.0 / rate);
        if (paced) {
            std::printf("%s%.2f (%.3f ms a pass on the wire: %d requests, %d frames from the car)\n",
                        key("paced limit", l).c_str(), items * 1000.0 / fig.limit.ms(), fig.limit.ms(),
                        fig.limit.requests, fig.limit.replies);
            std::printf("%s%.1f %%  (target 97 %%)\n", key("ratio", l).c_str(), 100.0 * passRate * fig.limit.ms() / 1000.0);
        }
        // Every request to the car but the lamp check's one a gauge pass: per
        // value the page showed, or with a refused row per row polled.
        const double requests = double(fig.timed.vehicle - (lamp ? fig.passes : 0));
        if (!s.refusedPid)
            std::printf("%s%.2f  (target 1.0)\n", key("requests per value", l).c_str(),
                        requests / (double(fig.passes) * items));
        else
            std::printf("%s%.2f  (target 1.0: the refused row asked once a pass)\n", key("requests per row", l).c_str(),
                        requests / (double(fig.passes) * items));
        std::printf("%s%ld  (target 0)\n", key("keep-alives", l).c_str(), fig.timed.keepAlives);
        std::printf("%s%.2f requests and %.2f frames from the car (the limit counts %d and %d)\n",
                    key("frames a pass", l).c_str(), double(fig.timed.requests) / fig.passes,
                    fig.timed.replies() / fig.passes, fig.limit.requests, fig.limit.replies);
    }
    if (!paced)
        std::printf("(kxsim unpaced: the time per poll is the program's, the control's and the\n"
                    " pseudo-terminal's own, with a car that answers at once)\n");
    std::printf("tool gone:                            lost communication told after %.0f ms\n",
                std::chrono::duration<double, std::milli>(toldAt - goneAt).count());
    return 0;
}
