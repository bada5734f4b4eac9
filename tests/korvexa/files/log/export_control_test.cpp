// The comma-delimited export with the real control decoding scale-only, on a
// varied log: its text must be, byte for byte, what decoding every entry on
// its own gives (the export keeps texts it has decoded once; that may change
// nothing), also up to the point where a run-time error stops it.
#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/export.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/vberror.h"
#include "platform/serial/clock.h"
#include "platform/serial/test_port.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;

namespace {

// Items of every decoder group: computed, generic service $01, family 1
// service $22 and data packets, family 2, family 3 commands and service $01,
// and a code no decoder knows. Units that differ and units that do not.
constexpr uint32_t kCodes[] = {1,          2,          0x0110000C, 0x0110000D, 0x01100005, 0x01100010,
                               0x01100014, 0x01F00001, 0x01F00201, 0x01F30201, 0x01E0000C, 0x01E011A1,
                               0x11E00005, 0x33500001, 0x3350004E, 0x2310000C, 0x7FFFFFFF};
constexpr int kCodeCount = int(sizeof kCodes / sizeof kCodes[0]);

class ExportControlTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The real control, with no scan tool on any port.
        quorin::link::setPortOpener(std::make_shared<kxserial::TestPortOpener>(clock));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&clock, [](kxserial::Clock*) {}));
        setQuorinFactory([](kxauto::DispatchClient& out) {
            out = kxauto::DispatchClient(new quorin::shell::CQuorinCtrl());
            return S_OK;
        });
        scanToolAbsent();
        ui->modalActions.push_back({"Form21", {}});  // the search's lost-communication dialog
        startProgram();
        PlaybackMode = true;
    }

    // A log named trip.kxl: the pages' configuration section, then entries.
    QString writeLog(const QByteArray& entries) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("trip.kxl"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {}, false));
        f.write(entries);
        return path;
    }

    static QByteArray entry(uint64_t stamp, uint32_t code, uint64_t raw) {
        return encodeLogEntry(LogEntry{stamp, code, raw});
    }

    kxserial::VirtualClock clock;
};

// The export as decoding every entry on its own gives it: the header line from
// the first pass (whose items differ, and which is whole here), then a line per
// pass, a pass halted without an end of pass ending where the first item comes
// again; false where a run-time error stops it (an entry no recording writes:
// a time stamp beyond a day, an end of pass with a value, an item out of the
// first pass's order or past its items that is not its first item).
bool recordable(const LogEntry& e) { return e.stamp <= 8640000 && (e.code != 0 || e.raw == 0); }

bool entryByEntry(const QByteArray& entries, QByteArray& out) {
    auto decoded = [](int32_t units, int32_t code, int32_t raw) {
        return quorinClient().decodeRecord(units, code, true, raw).value_or(ParameterRecord{});
    };
    auto seconds = [](uint64_t stamp) {
        QString t = QString::number(double(stamp) / 100.0, 'f', 2);
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
        return QLatin1Char(' ') + t + QLatin1Char(' ');
    };
    bool metric[31] = {};
    std::vector<uint32_t> columns;  // the first pass's codes
    qsizetype pos = 0;
    int a = 0;
    for (LogEntry e; readLogEntryAt(entries, pos, e) == 3;) {
        if (!recordable(e)) return false;
        if (e.code == 0) break;
        if (e.code > 2147483647u) return false;
        columns.push_back(e.code);
        const ParameterRecord english = decoded(1, int32_t(e.code), 0);
        out += (QStringLiteral("Time Stamp(Seconds),") + english.name + QLatin1Char('(') + english.unit +
                QStringLiteral("),"))
                   .toUtf8();
        if (++a > 30) return false;  // the 31st item has no metric-column flag
        const ParameterRecord m = decoded(0, int32_t(e.code), 1);
        metric[a] = m.unit != english.unit;
        if (metric[a]) out += (m.name + QLatin1Char('(') + m.unit + QStringLiteral("),")).toUtf8();
    }
    out += "\r\n";
    pos = 0;
    int item = 0;
    for (LogEntry e; readLogEntryAt(entries, pos, e) == 3;) {
        if (!recordable(e)) return false;
        if (e.code == 0) {
            out += "\r\n";
            item = 0;
            continue;
        }
        if (++item > int(columns.size()) || e.code != columns[std::size_t(item - 1)]) {
            if (e.code != columns.front()) return false;
            out += "\r\n";
            item = 1;
        }
        if (e.code > 2147483647u || e.raw > 2147483647u) return false;
        const ParameterRecord english = decoded(1, int32_t(e.code), int32_t(e.raw));
        out += (seconds(e.stamp) + QLatin1Char(',') + english.value + QLatin1Char(',')).toUtf8();
        if (metric[item]) out += (decoded(0, int32_t(e.code), int32_t(e.raw)).value + QLatin1Char(',')).toUtf8();
    }
    return true;
}

// Passes of every item in one order, values moving and repeating, some
// passes cut short (a loss closes the pass after the items it reached), time
// stamps with and without hundredths.
QByteArray variedEntries(int passes) {
    QByteArray b;
    uint64_t t = 4529600;
    for (int p = 0; p < passes; ++p) {
        const int items = p % 7 == 3 ? 1 + (p * 5) % (kCodeCount - 1) : kCodeCount;
        for (int i = 0; i < items; ++i) {
            const int k = i;
            const double wave = 0.5 + 0.5 * std::sin(p * 0.3 + k);
            uint64_t raw = uint64_t(wave * (k % 3 == 0 ? 255 : k % 3 == 1 ? 65535 : 2147483647.0));
            if (p % 11 == 0) raw = 0;
            t += (p + i) % 4 == 0 ? 100 : 3;
            b += encodeLogEntry(LogEntry{t, kCodes[k], raw});
        }
        b += encodeLogEntry(LogEntry{t + 1, 0, 0});
    }
    return b;
}

TEST_F(ExportControlTest, TextIsWhatDecodingEachEntryGives) {
    const struct {
        const char* what;
        QByteArray entries;
    } cases[] = {
        {"varied passes", variedEntries(60)},
        {"last pass cut", variedEntries(5) + entry(4600000, kCodes[0], 40) + entry(4600001, kCodes[1], 7).left(12)},
        {"a raw value beyond 32 bits in the third pass",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(4600002, kCodes[1], 0x80000000ull) +
             entry(4600004, 0, 0) + variedEntries(2)},
        // After a first pass within the day, as a log whose entries follow its
        // header has it.
        {"time stamps of every width within a day", [] {
             QByteArray b = encodeLogEntry(LogEntry{4529600, 0x0110000D, 40}) + encodeLogEntry(LogEntry{4529601, 0, 0});
             for (uint64_t stamp : {0ull, 5ull, 10ull, 50ull, 99ull, 100ull, 8639999ull, 8640000ull})
                 b += encodeLogEntry(LogEntry{stamp, 0x0110000D, stamp % 200}) + encodeLogEntry(LogEntry{stamp, 0, 0});
             return b;
         }()},
        // Entries no recording writes, in a later pass: the export stops there.
        {"a time stamp beyond a day in the third pass",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(8640001, kCodes[1], 40) +
             entry(4600004, 0, 0) + variedEntries(2)},
        {"a time stamp far beyond a day in the third pass",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(~0ull, kCodes[1], 40) + entry(4600004, 0, 0)},
        {"an end of pass with a value in the third pass",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(4600002, 0, 40) + entry(4600004, 0, 0) +
             variedEntries(2)},
        {"the third pass halted after two items, with no end of pass",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(4600002, kCodes[1], 40) + variedEntries(2)},
        {"the third pass halted after its last item", [] {
             QByteArray b = variedEntries(3);
             b.chop(kLogEntrySize);
             return b + variedEntries(2);
         }()},
        {"the third pass's end damaged into an item's code",
         variedEntries(2) + entry(4600000, kCodes[0], 3200) + entry(4600002, kCodes[1], 40) +
             entry(4600004, kCodes[5], 0) + variedEntries(2)},
        {"the third pass out of the first pass's order",
         variedEntries(2) + entry(4600000, kCodes[1], 3200) + entry(4600002, kCodes[0], 40) +
             entry(4600004, 0, 0) + variedEntries(2)},
        {"a first pass of 31 items", [] {
             QByteArray b;
             for (int i = 0; i < 31; ++i) b += encodeLogEntry(LogEntry{uint64_t(i), kCodes[i % kCodeCount], 9});
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = writeLog(c.entries);
        QFile in(log);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QByteArray expected;
        const bool whole = entryByEntry(c.entries, expected);
        QByteArray out;
        bool exported = false;
        try {
            exported = buildCsv(bytes, log, out);
        } catch (const kx::VbError&) {
            exported = false;
        }
        EXPECT_EQ(exported, whole);
        EXPECT_EQ(out, expected);
        EXPECT_GT(expected.size(), 100);
    }
}

}  // namespace
