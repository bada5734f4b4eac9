// The 18-byte log entry: encoding, the time stamp, reading back, cut entries,
// and the DOS log header.
#include <gtest/gtest.h>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/export.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/vberror.h"

using namespace korvexa;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

TEST(LogFormat, EntriesAreEighteenBigEndianBytes) {
    const uint64_t stamp = logTimeStamp(45296.78f);
    EXPECT_EQ(stamp, 4529678u);
    LogEntry item;
    ASSERT_TRUE(logItemEntry(stamp, QStringLiteral("17825804"), QStringLiteral("11000"), item));
    EXPECT_EQ(encodeLogEntry(item), hex("0000000000451E0E0110000C00000000 2AF8"));
    EXPECT_EQ(encodeLogEntry(LogEntry{logTimeStamp(45297.03f), 0, 0}),
              hex("0000000000451E27000000000000000000 00"));
    // Field limits: 32-bit code, 48-bit raw value; anything else is not written.
    ASSERT_TRUE(logItemEntry(8639999, QStringLiteral("4294967295"), QStringLiteral("281474976710655"), item));
    EXPECT_EQ(encodeLogEntry(item), hex("000000000083D5FF FFFFFFFF FFFFFFFFFFFF"));
    for (const char* bad : {"", "4294967296", "-1", "1.5", "abc"})
        EXPECT_FALSE(logItemEntry(0, QString::fromLatin1(bad), QStringLiteral("1"), item)) << bad;
    EXPECT_FALSE(logItemEntry(0, QStringLiteral("1"), QStringLiteral("281474976710656"), item));
    // A raw text printed with decimals (the monitors' "%f") holds its whole
    // value; a fraction that is not zeros is none.
    const struct {
        const char* raw;
        bool ok;
        uint64_t value;
    } raws[] = {
        {"71.000000", true, 71},       {"1.000000", true, 1},      {"   4.000000", true, 4},
        {"35840.00000", true, 35840},  {"0.000000", true, 0},      {"281474976710655.000000", true, 281474976710655},
        {"1.500000", false, 0},        {".000000", false, 0},      {"-1.000000", false, 0},
        {"1.0.0", false, 0},           {"281474976710656.0", false, 0},
    };
    for (const auto& r : raws) {
        item = LogEntry{};
        EXPECT_EQ(logItemEntry(0, QStringLiteral("1"), QString::fromLatin1(r.raw), item), r.ok) << r.raw;
        if (r.ok) {
            EXPECT_EQ(item.raw, r.value) << r.raw;
        }
    }
}

// Reading back: each whole entry gives its three fields and moves on 18
// bytes; an entry cut short gives the fields it holds whole, leaves the rest
// as they were and ends at the last byte.
TEST(LogFormat, ReadingGivesTheFieldsReadWhole) {
    const QByteArray bytes = hex("0000000000451E0E0110000C000000002AF8"
                                 "0000000000451E27000000000000000000 00"
                                 "0000000000451E3001");
    const struct {
        int fields;
        uint64_t stamp;
        uint32_t code;
        uint64_t raw;
        qsizetype pos;  // after the entry
    } reads[] = {
        {3, 4529678, 17825804, 11000, 18},
        {3, 4529703, 0, 0, 36},
        // Cut inside the code: the time stamp was read, the rest keeps its values.
        {1, 4529712, 0, 0, 45},
        {0, 4529712, 0, 0, 45},
    };
    qsizetype pos = 0;
    LogEntry e;
    for (const auto& r : reads) {
        SCOPED_TRACE(r.pos);
        EXPECT_EQ(readLogEntryAt(bytes, pos, e), r.fields);
        EXPECT_EQ(e.stamp, r.stamp);
        EXPECT_EQ(e.code, r.code);
        EXPECT_EQ(e.raw, r.raw);
        EXPECT_EQ(pos, r.pos);
    }
}

TEST(LogFormat, DosHeaderAndRefusedHeaders) {
    QByteArray dos("DOS-v2.10   \n\x00" "1G1JC5444R7252367ab", 33);
    dos += hex("000000000000000A 00000001 000000000002");
    const LogHeader h = parseLogHeader(dos, QStringLiteral("/x/old.kxl"));
    EXPECT_TRUE(h.dos);
    EXPECT_EQ(h.entries, 33);
    EXPECT_EQ(h.section.header.vin, QStringLiteral("1G1JC5444R7252367"));

    for (const QByteArray& bad : {QByteArray("Version 9.99\r\n1G1JC5444R7252367\r\n"),
                                  QByteArray("DOS-v2.10   \r\n1G1JC"), QByteArray()}) {
        const LogHeader r = parseLogHeader(bad, QStringLiteral("a.kxl"));
        EXPECT_FALSE(r.dos);
        EXPECT_FALSE(r.section.ok);
        EXPECT_FALSE(r.section.fault.isEmpty());
    }
}

// The entries follow the configuration section directly: a section read out
// of step is followed by what no recording writes. Its first pass tells: an
// item entry, time stamps within a day, an end-of-pass entry of value 0, and
// one item of the section at least when the section holds items. Later
// passes are read as they stand.
TEST(LogFormat, AHeaderIsRefusedWhenItsFirstPassCannotFollowIt) {
    constexpr uint32_t kRpm = 0x0110000C, kSpeed = 0x0110000D, kOther = 0x01100004;
    ConfigImage withItems;
    withItems.tableitems[0] = kRpm;
    withItems.gauge4items[3] = kSpeed;
    const QByteArray items = encodeConfigSection(withItems, QStringLiteral("1G1JC5444R7252367"), {}, false);
    const QByteArray none = encodeConfigSection(ConfigImage{}, QStringLiteral("1G1JC5444R7252367"), {}, false);
    auto e = [](uint64_t stamp, uint32_t code, uint64_t raw) { return encodeLogEntry(LogEntry{stamp, code, raw}); };
    const QString lead = QStringLiteral("its log entries do not follow its configuration: ");
    const struct {
        const char* what;
        QByteArray log;
        QString fault;  // empty: accepted
    } cases[] = {
        {"items of the section", items + e(100, kRpm, 1) + e(101, kSpeed, 2) + e(102, 0, 0), {}},
        {"one item of the section among others", items + e(100, kOther, 1) + e(101, kSpeed, 2) + e(102, 0, 0), {}},
        {"no entries", items, {}},
        {"a cut first entry", items + e(100, kOther, 1).left(10), {}},
        {"a section without items, any codes", none + e(100, kOther, 1) + e(101, 0, 0), {}},
        {"midnight, as a single-precision clock rounds it", items + e(8640000, kRpm, 1) + e(8640000, 0, 0), {}},
        {"damage after the first pass", items + e(100, kRpm, 1) + e(101, 0, 0) + QByteArray(18, '\xFF'), {}},
        {"a time stamp beyond a day", items + e(100, kRpm, 1) + e(8640001, 0, 0),
         lead + QStringLiteral("entry 2 has the time stamp 8640001, beyond the hundredths of a second in a day")},
        {"a time stamp of a cut entry beyond a day", items + e(0x0110000C0000, 0, 0).left(9),
         lead + QStringLiteral("entry 1 has the time stamp 1168231890944, beyond the hundredths of a second in "
                               "a day")},
        {"an end of pass that holds a value", items + e(100, kRpm, 1) + e(101, 0, 7),
         lead + QStringLiteral("entry 2 ends a pass but holds the value 7")},
        {"a pass that logged nothing (zeros read as entries)", items + QByteArray(36, '\0') + e(100, kRpm, 1),
         lead + QStringLiteral("entry 1 ends a pass that logged no item")},
        {"none of the section's items", items + e(100, kOther, 1) + e(101, 0, 0),
         lead + QStringLiteral("its first pass logs none of its items")},
        {"none of them, no end of pass", items + e(100, kOther, 1) + e(101, kOther, 2),
         lead + QStringLiteral("its first pass logs none of its items")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LogHeader h = parseLogHeader(c.log, QStringLiteral("trip.kxl"));
        EXPECT_EQ(h.section.ok, c.fault.isEmpty());
        EXPECT_EQ(h.section.fault, c.fault);
    }
    // A DOS log has no section to follow: its entries are read as they stand.
    QByteArray dos("DOS-v2.10   \r\n1G1JC5444R7252367\r\n");
    const LogHeader h = parseLogHeader(dos + QByteArray(18, '\xFF'), QStringLiteral("old.kxl"));
    EXPECT_TRUE(h.dos);
    EXPECT_EQ(h.section.fault, QString());
}

TEST(LogFormat, ExportTimeStampsPrintWithAtMostTwoDecimals) {
    EXPECT_EQ(csvSeconds(45296.78), QStringLiteral(" 45296.78 "));
    EXPECT_EQ(csvSeconds(45297.0), QStringLiteral(" 45297 "));
    EXPECT_EQ(csvSeconds(45297.5), QStringLiteral(" 45297.5 "));
    EXPECT_EQ(csvSeconds(0.0), QStringLiteral(" 0 "));
}

// The playback buffer keeps numbers and gives their texts: "" for an empty
// cell; a record's cells may be set in any order, also those of a record that
// is no longer the last; indexes out of range are error 9.
TEST(LogFormat, PlaybackBufferCellsAndTheirTexts) {
    LogData d;
    d.reset(1);
    EXPECT_EQ(d.records(), 2);
    EXPECT_EQ(d(0, 0), QString());
    d.set(0, 0, 17825804);
    d.set(50, 1, kMaxLogRaw);
    d.grow(4);
    d.set(2, 2, 7);
    d.set(0, 3, 0);
    d.set(5, 2, 9);  // record 2 is no longer the last one extended
    d.set(1, 3, 11);
    const struct {
        long column, record;
        const char* text;
    } cells[] = {{0, 0, "17825804"}, {50, 1, "281474976710655"}, {0, 2, ""}, {2, 2, "7"}, {5, 2, "9"},
                 {4, 2, ""},         {0, 3, "0"},                {1, 3, "11"}, {50, 3, ""}, {0, 4, ""}};
    for (const auto& c : cells) EXPECT_EQ(d(c.column, c.record), QString::fromLatin1(c.text)) << c.column << "," << c.record;
    d.set(2, 2, LogData::kNone);
    EXPECT_TRUE(d.isEmpty(2, 2));
    EXPECT_EQ(d.value(5, 2), 9u);

    for (auto bad : {std::pair<long, long>{51, 1}, {-1, 1}, {0, 5}, {0, -1}})
        EXPECT_THROW(d.value(bad.first, bad.second), kx::VbError);
    EXPECT_THROW(d.set(51, 2, 1), kx::VbError);

    const std::size_t grown = d.bytes();
    d.reset(1);
    EXPECT_LT(d.bytes(), grown);
    EXPECT_EQ(d(0, 0), QString());
    EXPECT_EQ(d.records(), 2);
}

}  // namespace
