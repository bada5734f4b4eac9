// Opening a log for playback and exporting it, against reading the file alone.
//
// Logs of 10^5 and 10^6 entries, or of the sizes given (passes of ten items
// of several decoders, raw values moving as sensors do, each pass closed),
// are written into a temporary folder. For each: the file read alone (its
// bytes read and its entries walked), the playback open (OpenFile: the
// configuration section, the entries into the playback buffer, the catalogue
// decoded, the pages pruned) with the memory the playback buffer then holds,
// and for the largest one the comma-delimited export (Export To Comma
// Delimited File, the file dialog answered). The program runs offscreen with
// the real control in-process (no scan tool) and its waits in virtual time,
// so the export's one-second wait costs nothing here. Best of three runs each.
//
//   cmake -B build -DKX_BUILD_BENCH=ON
//   cmake --build build --target log_bench && build/bin/log_bench [ENTRIES...]
#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/bench_program.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/model/log_state.h"

using namespace korvexa;

namespace {

// Items of several decoders with the raw ranges of kxsim's default car: engine
// speed, vehicle speed, coolant, MAF, O2 sensor (generic service $01), TP
// sensor, MAP and intake air (data packets), engine power (computed) and
// family 1 engine speed. Each moves over its range like a sensor, one pass
// about every 0.25 s.
struct Item {
    uint32_t code;
    double lo, hi, periodS;
};
constexpr Item kItems[] = {
    {0x0110000C, 3200, 12000, 10}, {0x0110000D, 0, 100, 20},  {0x01100005, 120, 135, 240},
    {0x01100010, 300, 2500, 10},   {0x01100014, 20, 180, 2},  {0x01F00001, 20, 80, 10},
    {0x01F00201, 30, 60, 7},       {0x01F30201, 60, 80, 300}, {1, 400, 2400, 14},
    {0x01E0000C, 3200, 12000, 10},
};
constexpr int kItemCount = int(sizeof kItems / sizeof kItems[0]);

double seconds(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// A log of `entries` entries: the configuration section, then passes of the
// items, each closed by an end-of-pass entry.
QByteArray makeLog(long entries) {
    QByteArray b = encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {}, false);
    b.reserve(b.size() + entries * kLogEntrySize);
    uint64_t stamp = 3600000;
    for (long n = 0; n < entries;) {
        for (int i = 0; i < kItemCount && n < entries; ++i, ++n) {
            const Item& it = kItems[i];
            const double phase = double(stamp) / 100.0 / it.periodS * 2 * M_PI;
            const uint64_t raw = uint64_t(std::lround(it.lo + (it.hi - it.lo) * (0.5 - 0.5 * std::cos(phase))));
            b += encodeLogEntry(LogEntry{stamp + uint64_t(i), it.code, raw});
        }
        if (n < entries) {
            b += encodeLogEntry(LogEntry{stamp + kItemCount, 0, 0});
            ++n;
        }
        stamp += 25;
    }
    return b;
}

// Bytes in use on the heap, small blocks and mapped ones alike.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || n < 1 || n > 100000000L) {
            std::fprintf(stderr, "usage: log_bench [ENTRIES...]  (1 to 100000000 entries a log)\n");
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty()) sizes = {100000L, 1000000L};
    const long largest = *std::max_element(sizes.begin(), sizes.end());
    kxbench::BenchProgram program(argc, argv);
    form1& f = program.mainWindow();
    PlaybackMode = true;

    std::printf("%-10s %12s %12s %9s %14s %14s %9s\n", "entries", "read ns/e", "open ns/e", "open/read",
                "buffer B/e", "export MB/s", "exp/read");
    for (const long entries : sizes) {
        const QString path = QDir(program.home()).filePath(QStringLiteral("bench%1.kxl").arg(entries));
        {
            QFile out(path);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(makeLog(entries));
        }

        // The file alone: its bytes read and its entries walked.
        long walked = 0;
        const double read = seconds([&] {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            qsizetype pos = parseLogHeader(bytes, path).entries;
            LogEntry e;
            walked = 0;
            while (readLogEntryAt(bytes, pos, e) == 3) ++walked;
        });

        // The playback open, and what the buffer then holds.
        size_t buffer = 0;
        const double open = seconds([&] {
            logdata.reset(1);
            const size_t before = heapInUse();
            playfile = path;
            OpenFile(path);
            buffer = heapInUse() - before;
        });
        std::printf("%-10ld %12.1f %12.1f %9.2f %14.1f", walked, read / double(walked) * 1e9,
                    open / double(walked) * 1e9, open / read, double(buffer) / double(walked));

        if (entries < largest) {
            std::printf(" %14s %9s\n", "", "");
            continue;
        }
        // The export of the larger log.
        const QString csv = QDir(program.home()).filePath(QStringLiteral("bench.csv"));
        const double exported = seconds([&] {
            program.ui().clear();
            f.lbllogname->setText(QStringLiteral("bench.kxl"));
            theForm6().CommonDialog1.FileTitle = QStringLiteral("bench.kxl");
            program.ui().answerFileDialog(QStringLiteral("*.csv"), csv);
            f.mnuLogToComma_Click();
        });
        const double megabytes = double(QFile(csv).size()) / 1e6;
        std::printf(" %14.1f %9.2f\n", megabytes / exported, exported / read);
        std::printf("\nexport: %.1f MB of text from %ld entries in %.3f s\n", megabytes, walked, exported);
    }
    return 0;
}
