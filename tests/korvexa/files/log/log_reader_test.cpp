// Opening a log into the playback buffer and exporting it as comma-delimited
// text, with the fake control decoding scale-only.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/export.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace korvexa;

namespace {

constexpr int32_t kSpeed = 17825804;    // MPH / km/h
constexpr int32_t kThrottle = 17825809; // % in both units

class LogReaderTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            const bool speed = c.code == kSpeed;
            const std::u16string name = speed ? u"Vehicle Speed" : u"Throttle Position";
            const std::u16string unit = speed ? (c.units ? u"MPH" : u"km/h") : u"%";
            const double v = speed && !c.units ? c.raw * 1.6 : c.raw / 10.0;
            return kxtest::FakeQuorin::Decoded{
                0, {QString::number(c.code).toStdU16String(), u"-2147483648", name, unit,
                    QString::number(v).toStdU16String(), QString::number(c.raw).toStdU16String(), u"", u"", u"", u""}};
        });
        PlaybackMode = true;
    }

    // A log named name: the configuration section of the pages now, then entries.
    QString writeLog(const QString& name, const QByteArray& entries) {
        const QString path = QDir(home.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {},
                                    !namedLikeKxl(name)));
        f.write(entries);
        return path;
    }

    static QByteArray entry(uint64_t stamp, uint32_t code, uint64_t raw) {
        return encodeLogEntry(LogEntry{stamp, code, raw});
    }

    // Two passes of speed and throttle, each closed.
    static QByteArray twoPasses() {
        return entry(4529678, kSpeed, 55) + entry(4529681, kThrottle, 204) + entry(4529690, 0, 0) +
               entry(4529703, kSpeed, 56) + entry(4529705, kThrottle, 212) + entry(4529710, 0, 0);
    }
};

TEST_F(LogReaderTest, OpensEntriesIntoThePlaybackBufferAndPrunesThePages) {
    tableitems[0][0][0] = QString::number(kSpeed);
    tableitems[0][1][0] = QStringLiteral("999");  // not in the log
    // A cut last entry (its time stamp whole) is dropped.
    const QString path = writeLog(QStringLiteral("trip1.kxl"),
                                  twoPasses() + entry(4529800, kSpeed, 57).left(11));
    OpenFile(path);
    form1& f = theform1();

    ASSERT_EQ(logdata.records(), 4);
    EXPECT_EQ(logdata(0, 0), QString::number(kSpeed));
    EXPECT_EQ(logdata(1, 0), QString::number(kThrottle));
    EXPECT_EQ(logdata(0, 1), QStringLiteral("55"));
    EXPECT_EQ(logdata(1, 2), QStringLiteral("212"));
    EXPECT_EQ(logdata(0, 3), QString());
    EXPECT_EQ(f.Label23->text(), QStringLiteral("3"));
    EXPECT_EQ(f.Label21->text(), QStringLiteral("1"));  // shown at its first record
    EXPECT_EQ(pidcnt, 2);
    // Start 45297 s (rounded), end 45298.00 s from the cut entry, over 3 records.
    EXPECT_EQ(f.Timer1->interval(), 333);
    EXPECT_EQ(graphwidth, 13);
    EXPECT_EQ(logpidarr[0][2], QStringLiteral("Vehicle Speed"));
    EXPECT_EQ(logpidarr[0][3], QStringLiteral("MPH"));
    EXPECT_EQ(logpidarr[1][4], QStringLiteral("20.4"));
    EXPECT_TRUE(f.mnuLogToComma->isEnabled());
    EXPECT_EQ(playfile, path);
    EXPECT_EQ(tableitems[0][0][0], QString::number(kSpeed));
    EXPECT_EQ(tableitems[0][1][0], QString());
}

// The code of an item written as a letter: A, B, C and D items (speed,
// throttle, a third and a fourth), X an item no pass holds; 0 for anything
// else.
uint32_t letterCode(const QByteArray& t) {
    return t == "A"   ? kSpeed
           : t == "B" ? kThrottle
           : t == "C" ? kSpeed + 1
           : t == "D" ? kSpeed + 2
           : t == "X" ? 999
                      : 0;
}

// A log's entries written in letters, "|" an end of pass. Each item entry
// holds its log entry's number as its raw value, and entry n the time
// stamp 0.99 s + n hundredths.
QByteArray lettered(const char* text) {
    QByteArray out;
    uint64_t number = 0;
    for (const QByteArray& t : QByteArray(text).split(' ')) {
        if (t.isEmpty()) continue;
        ++number;
        const uint32_t code = letterCode(t);
        out += encodeLogEntry(LogEntry{99 + number, code, code == 0 ? 0 : number});
    }
    return out;
}

// The item orders of a header's pages in letters, pages separated by ",".
PageOrders letteredPages(const char* text) {
    PageOrders pages;
    for (const QByteArray& page : QByteArray(text).split(',')) {
        std::vector<uint32_t> order;
        for (const QByteArray& t : page.split(' '))
            if (!t.isEmpty()) order.push_back(letterCode(t));
        if (!order.empty()) pages.push_back(order);
    }
    return pages;
}

// The codes of a text in letters: {A}, {B}, {C}.
QString withCodes(const char* text) {
    return QString::fromLatin1(text)
        .replace(QLatin1String("{A}"), QString::number(kSpeed))
        .replace(QLatin1String("{B}"), QString::number(kThrottle))
        .replace(QLatin1String("{C}"), QString::number(kSpeed + 1));
}

// The playback buffer's records 1 on, each its columns' values ("-" for
// none), separated by " | ".
QString recordsRead(const PlaybackRead& read) {
    QStringList records;
    for (long r = 1; r < logdata.records(); ++r) {
        QStringList values;
        for (long c = 0; c < read.pidcnt; ++c) values << (logdata.isEmpty(c, r) ? QStringLiteral("-") : logdata(c, r));
        records << values.join(QLatin1Char(' '));
    }
    return records.join(QStringLiteral(" | "));
}

// Every pass is a record of the first items of one order, by their position:
// all of them, or fewer when the pass was cut short: by a loss or the stop
// (an end of pass after the items it reached), or by a halt of the live loop
// (no end of pass: the next pass begins again at the first item). The order
// is the first pass's, or, when passes halted before the first whole one ran
// into it, the whole pass at its end; an item may stand twice in it (the
// same item on two gauge slots or table rows), its first too. An item that
// leaves the order, a pass that does not begin with the first item and an
// item past the order's items (an end of pass damaged into an item's code
// other than the first) end the reading there, and say where. Where the
// entries read to the end more than one way, the header's pages (the page
// arrangement when recording began) tell: a first pass cut by a halt and a
// whole pass after it (A B, A B C D) from a pass of a page that holds A and
// B twice.
TEST_F(LogReaderTest, PassesFollowTheFirstPassAndArePlacedByPosition) {
    PlaybackRead read;
    // Time stamps 1.00 s to 1.07 s over four records.
    readPlaybackEntries(lettered("A B | A B | A |"), 0, read);
    EXPECT_EQ(read.fault, QString());
    EXPECT_EQ(read.recordCount, 4);
    EXPECT_EQ(read.pidcnt, 2);
    EXPECT_EQ(logdata(0, 0), QString::number(kSpeed));
    EXPECT_EQ(logdata(1, 0), QString::number(kThrottle));
    EXPECT_EQ(playbackInterval(read), 18);  // (1.07 - 1) / 4 s = 17.5 ms, half to even

    const struct {
        const char* what;
        const char* log;
        const char* records;  // or
        const char* fault;
        const char* pages = "";  // the item orders of the header's pages
    } shapes[] = {
        {"whole passes", "A B C | A B C |", "1 2 3 | 5 6 7 | - - -", ""},
        {"a pass cut by a loss", "A B C | A B | A B C |", "1 2 3 | 5 6 - | 8 9 10 | - - -", ""},
        {"the log ending inside a pass", "A B C | A B", "1 2 3 | 5 6 -", ""},
        {"a pass halted after its first item", "A B | A A B | A B |", "1 2 | 4 - | 5 6 | 8 9 | - -", ""},
        {"a pass halted after its last item", "A B | A B A B |", "1 2 | 4 5 | 6 7 | - -", ""},
        {"halts in a row", "A B C | A A B A B C |", "1 2 3 | 5 - - | 6 7 - | 8 9 10 | - - -", ""},
        {"a halt in the last pass", "A B | A B | A A", "1 2 | 4 5 | 7 - | 8 -", ""},
        {"a pass of one item, halted", "A | A A |", "1 | 3 | 4 | -", ""},
        {"the first pass halted", "A A B | A B |", "1 - | 2 3 | 5 6 | - -", ""},
        {"the first two passes halted", "A A B A B C | A B C |", "1 - - | 2 3 - | 4 5 6 | 8 9 10 | - - -", ""},
        {"the first pass halted after its last item", "A B A B | A B |", "1 2 | 3 4 | 6 7 | - -", ""},
        {"the first item twice in a pass", "A B A C | A B A C |", "1 2 3 4 | 6 7 8 9 | - - - -", ""},
        {"the first item twice, halted before its second place", "A B A C | A B A B A C |",
         "1 2 3 4 | 6 7 - - | 8 9 10 11 | - - - -", ""},
        {"the first item twice, halted after its second place", "A B A C | A B A A B A C |",
         "1 2 3 4 | 6 7 8 - | 9 10 11 12 | - - - -", ""},
        {"the first item twice, the first pass halted", "A B A B A C | A B A C |",
         "1 2 - - | 3 4 5 6 | 8 9 10 11 | - - - -", ""},
        {"the first two items twice", "A B A B | A B A B |", "1 2 3 4 | 6 7 8 9 | - - - -", ""},
        {"the first item in every place", "A A | A A |", "1 2 | 4 5 | - -", ""},
        {"the first pass halted, then one whole pass, the page in the header", "A B A B C D |",
         "1 2 - - | 3 4 5 6 | - - - -", "", "A C, A B C D, B A"},
        {"the same entries, the page holding A and B twice", "A B A B C D |", "1 2 3 4 5 6 | - - - - - -", "",
         "A B A B C D"},
        {"the same entries, both pages in the header: the fewest cut passes", "A B A B C D |",
         "1 2 3 4 5 6 | - - - - - -", "", "A B C D, A B A B C D"},
        {"the same entries, no page of theirs in the header", "A B A B C D |", "1 2 3 4 5 6 | - - - - - -", "",
         "A B C, B C D"},
        {"the same entries, no header", "A B A B C D |", "1 2 3 4 5 6 | - - - - - -", ""},
        {"the first pass halted, then two whole passes: the entries tell", "A B A B C D | A B C D |",
         "1 2 - - | 3 4 5 6 | 8 9 10 11 | - - - -", ""},
        {"a page's order that does not read to the end", "A B A C | A B A C |", "1 2 3 4 | 6 7 8 9 | - - - -", "",
         "A C"},
        {"a page in the header, the first item not recurring", "A B | A B |", "1 2 | 4 5 | - -", "", "A B C"},
        {"an item no pass holds", "A B | A X |", "",
         "record 2 (log entry 5) holds the item code 999 as item 2 of its pass, where the first pass has the item "
         "code {B}"},
        {"an item no pass holds, the log ending inside its pass", "A B | A X", "",
         "record 2 (log entry 5) holds the item code 999 as item 2 of its pass, where the first pass has the item "
         "code {B}"},
        {"two items swapped", "A B | B A |", "",
         "record 2 (log entry 4) holds the item code {B} as item 1 of its pass, where the first pass has the item "
         "code {A}"},
        {"an end of pass damaged into the second item's code", "A B | A B B A B |", "",
         "record 2 (log entry 6) holds the item code {B} as item 3 of its pass, past the 2 items of the first pass"},
        {"an item skipped after a halt", "A B C | A A C |", "",
         "record 3 (log entry 7) holds the item code {C} as item 2 of its pass, where the first pass has the item "
         "code {B}"},
        {"the first item twice, an item out of order after a halt", "A B A C | A B A B C |", "",
         "record 3 (log entry 10) holds the item code {C} as item 3 of its pass, where the first pass has the item "
         "code {A}"},
        {"a pass past a first pass of one item", "A | A B |", "",
         "record 2 (log entry 4) holds the item code {B} as item 2 of its pass, past the 1 item of the first pass"},
        {"the first pass halted, then an item past the order", "A A B | A B B |", "",
         "record 3 (log entry 7) holds the item code {B} as item 3 of its pass, past the 2 items of the first pass"},
    };
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.what);
        readPlaybackEntries(lettered(c.log), 0, read, logdata, letteredPages(c.pages));
        EXPECT_EQ(read.fault, withCodes(c.fault));
        if (*c.fault == '\0') {
            EXPECT_EQ(recordsRead(read), QLatin1String(c.records));
            EXPECT_EQ(read.recordCount, logdata.records() - 1);
        }
    }

    // A pass of 52 items: the first 51 are kept, and a later pass is held to
    // all 52.
    QByteArray overlong;
    for (int i = 0; i < 52; ++i) overlong += entry(100 + i, kSpeed + uint32_t(i), uint64_t(i));
    overlong += entry(200, 0, 0);
    readPlaybackEntries(overlong + entry(201, kSpeed, 7) + entry(202, 0, 0), 0, read);
    EXPECT_EQ(read.fault, QString());
    EXPECT_TRUE(read.overlong);
    EXPECT_EQ(read.entries, 55);
    EXPECT_EQ(read.pidcnt, 51);
    EXPECT_EQ(logdata(50, 0), QString::number(kSpeed + 50));
    EXPECT_EQ(logdata(50, 1), QStringLiteral("50"));
    EXPECT_EQ(logdata(0, 2), QStringLiteral("7"));
    QByteArray lastDiffers = overlong.left(kLogEntrySize * 51);
    lastDiffers += entry(300, kSpeed + 1, 9);
    readPlaybackEntries(overlong + lastDiffers, 0, read);
    EXPECT_EQ(read.fault, QStringLiteral("record 2 (log entry 105) holds the item code %1 as item 52 of its pass, "
                                         "where the first pass has the item code %2")
                              .arg(kSpeed + 1)
                              .arg(kSpeed + 51));

    // A log without an end of pass: its items still make the catalogue.
    readPlaybackEntries(entry(100, kSpeed, 1) + entry(101, kThrottle, 2), 0, read);
    EXPECT_EQ(read.recordCount, 1);
    EXPECT_EQ(read.pidcnt, 2);
}

// Logs as earlier versions recorded them, with a pass halted by Insert and
// Cancel (no end of pass, the next pass beginning at the first item again):
// Play Back opens each with a record per pass, and the export writes a line
// per pass, the halted one with the items it reached. Where the halted pass
// is the first and one whole pass follows, the page in the log's header
// tells the two passes from one pass of a page holding A and B twice.
TEST_F(LogReaderTest, LogsWithHaltedPassesPlayAndExportARecordPerPass) {
    const struct {
        const char* what;
        const char* page;     // table page 0 when the recording began
        const char* log;
        const char* records;  // the playback buffer's records
        const char* commas;   // of each export line after the header line
    } cases[] = {
        {"a pass halted in the middle", "A B", "A B | A B | A A B | A B |", "1 2 | 4 5 | 7 - | 8 9 | 11 12 | - -",
         "5 5 3 5 5"},
        {"the first pass halted, one whole pass after it", "A B C D", "A B A B C D |", "1 2 - - | 3 4 5 6 | - - - -",
         "5 9"},
        {"the same entries, the page holding A and B twice", "A B A B C D", "A B A B C D |",
         "1 2 3 4 5 6 | - - - - - -", "14"},
    };
    form1& f = theform1();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& row : tableitems[0]) row[0].clear();
        const std::vector<uint32_t> page = letteredPages(c.page).front();
        for (std::size_t r = 0; r < page.size(); ++r) tableitems[0][r][0] = QString::number(page[r]);
        const QString log = writeLog(QStringLiteral("halted.kxl"), lettered(c.log));
        ui->clear();
        ui->answerFileDialog(QStringLiteral("*.kxl"), log);
        f.mnuOpenLOG_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        PlaybackRead read;
        read.pidcnt = long(pidcnt);
        EXPECT_EQ(recordsRead(read), QLatin1String(c.records));
        EXPECT_EQ(f.Label23->text().toLong(), logdata.records() - 1);

        f.lbllogname->setText(QStringLiteral("halted.kxl"));
        theForm6().CommonDialog1.FileTitle = QStringLiteral("halted.kxl");
        const QString csv = QDir(home.path()).filePath(QStringLiteral("halted.csv"));
        ui->answerFileDialog(QStringLiteral("*.csv"), csv);
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = out.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.takeLast(), QByteArray());
        lines.removeFirst();
        QStringList commas;
        for (const QByteArray& line : lines) commas << QString::number(line.count(','));
        EXPECT_EQ(commas.join(QLatin1Char(' ')), QLatin1String(c.commas));
    }
}

TEST_F(LogReaderTest, ThePlaybackIntervalIsHeldToWhatAClockCanShow) {
    const struct {
        const char* what;
        uint64_t first, last;  // time stamps, hundredths since midnight
        int records;           // end-of-pass entries + 1
        int interval;
    } cases[] = {
        {"100 s to 200 s over 11 records", 10000, 20000, 11, 9091},
        {"over midnight: 23:59:59 to 00:00:09", 8639900, 900, 10, 1000},
        {"no time passes", 360000, 360000, 4, 10},
        {"hours between two entries of a pass", 10000, 8000000, 1, 60000},
        {"every stamp below half a second", 10, 40, 2, 150},
    };
    for (const auto& c : cases) {
        QByteArray entries = entry(c.first, kSpeed, 1);
        for (int i = 1; i < c.records; ++i) entries += entry(c.first, 0, 0);
        entries += entry(c.last, kSpeed, 1);
        PlaybackRead read;
        readPlaybackEntries(entries, 0, read);
        ASSERT_EQ(read.recordCount, c.records) << c.what;
        EXPECT_EQ(playbackInterval(read), c.interval) << c.what;
    }
}

TEST_F(LogReaderTest, AnOverlongPassOpensWithOneWarning) {
    QByteArray entries;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 52; ++i) entries += entry(100, i % 2 ? kThrottle : kSpeed, 10);
        entries += entry(101, 0, 0);
    }
    OpenFile(writeLog(QStringLiteral("long.kxl"), entries));
    int warnings = 0;
    for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::MsgBox)) {
        EXPECT_FALSE(c.text.contains(QStringLiteral("84 - "))) << c.text.toStdString();
        warnings += c.title == QStringLiteral("Log File");
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(theform1().Label23->text(), QStringLiteral("3"));
    EXPECT_EQ(theform1().Label21->text(), QStringLiteral("1"));
    EXPECT_EQ(pidcnt, 51);
}

// A file longer than playback can hold (here one endless pass, and gigabytes
// of nothing behind it) is read only as far as playback can use, and opened
// as a log too large is: with its message, on what was read.
TEST_F(LogReaderTest, AFileLongerThanPlaybackCanHoldIsReadOnlyThatFar) {
    const QString path = writeLog(QStringLiteral("endless.kxl"), {});
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const QByteArray block = entry(360000, kSpeed, 10).repeated(1 << 16);
        while (f.size() <= playableLogSize()) ASSERT_EQ(f.write(block), block.size());
        ASSERT_TRUE(f.resize(f.size() + (qint64(4) << 30)));
    }
    OpenFile(path);
    QStringList boxes;
    for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::MsgBox)) boxes << c.text;
    EXPECT_TRUE(boxes.contains(QStringLiteral("Log file too large.  Only partially opened."))) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes.filter(QStringLiteral("84 - ")), QStringList());
    EXPECT_EQ(theform1().Label23->text(), QStringLiteral("1"));
    EXPECT_EQ(theform1().Label21->text(), QStringLiteral("1"));
    EXPECT_EQ(logdata(0, 1), QStringLiteral("10"));
}

TEST_F(LogReaderTest, RefusedHeaderAndEmptyLog) {
    const QString bad = QDir(home.path()).filePath(QStringLiteral("bad.kxl"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Version 9.99\r\n1G1JC5444R7252367\r\n");
    f.close();
    OpenFile(bad);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text,
              QStringLiteral("Invalid configuration file\n\n") + bad +
                  QStringLiteral(": its first line is none of the versions of a configuration this program reads"));
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Configuration file invalid"));

    // A log with no entry is refused the same way: nothing changes.
    theform1().lbllogname->setText(QStringLiteral("x"));
    const QString empty = writeLog(QStringLiteral("empty.kxl"), {});
    OpenFile(empty);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text,
              QStringLiteral("Log file is empty, it will be closed.\n\n") + empty +
                  QStringLiteral(": it ends with its header, with no log entry"));
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Error"));
    EXPECT_EQ(theform1().lbllogname->text(), QStringLiteral("x"));
    EXPECT_EQ(playfile, QString());
}

TEST_F(LogReaderTest, ExportWritesTheHeaderAndOneLinePerPass) {
    const QString log = writeLog(QStringLiteral("trip1.kxl"), twoPasses());
    OpenFile(log);
    form1& f = theform1();
    f.lbllogname->setText(QStringLiteral("trip1.kxl"));
    theForm6().CommonDialog1.FileTitle = QStringLiteral("trip1.kxl");
    const QString csv = QDir(home.path()).filePath(QStringLiteral("trip1.csv"));
    ui->answerFileDialog(QStringLiteral("*.csv"), csv);
    f.mnuLogToComma_Click();

    EXPECT_EQ(ui->last(kx::UiCallKind::FileDialog).text, QStringLiteral("trip1"));
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(),
              QByteArray("Time Stamp(Seconds),Vehicle Speed(MPH),Vehicle Speed(km/h),"
                         "Time Stamp(Seconds),Throttle Position(%),\r\n"
                         " 45296.78 ,5.5,88, 45296.81 ,20.4,\r\n"
                         " 45297.03 ,5.6,89.6, 45297.05 ,21.2,\r\n"));
}

// A name typed without an extension is written as a .csv file; the common
// dialog keeps no default extension for the other commands.
TEST_F(LogReaderTest, ExportToANameWithoutExtensionWritesACsvFile) {
    OpenFile(writeLog(QStringLiteral("trip1.kxl"), twoPasses()));
    form1& f = theform1();
    f.lbllogname->setText(QStringLiteral("trip1.kxl"));
    theForm6().CommonDialog1.FileTitle = QStringLiteral("trip1.kxl");
    const QString typed = QDir(home.path()).filePath(QStringLiteral("mytrip"));
    ui->answerFileDialog(QStringLiteral("*.csv"), typed);
    f.mnuLogToComma_Click();
    EXPECT_TRUE(QFile::exists(typed + QStringLiteral(".csv")));
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_TRUE(theForm6().CommonDialog1.DefaultExt.isEmpty());
}

// Back in realtime after playback, with the log still named on the bar: the
// export writes its file and leaves the live pages, the tabs, the bar and the
// control as they are.
TEST_F(LogReaderTest, ExportWhileConnectedWritesItsFileAndNothingElse) {
    form1& f = theform1();
    f.lblVIN->setText(QStringLiteral("1G1JC5444R7252367"));
    tabnames[0] = QStringLiteral("Logged");
    const QString log = writeLog(QStringLiteral("trip1.kxl"), twoPasses());
    OpenFile(log);
    f.lbllogname->setText(QStringLiteral("trip1.kxl"));
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(2);
    // Connected again: the realtime pages, changed since the log was made.
    PlaybackMode = false;
    kxtest::setConnection(korvexa::Connection::Connected);
    PlaybackBar(f).setEnabled(0, 5, false);
    haltflag = false;
    tabnames[0] = QStringLiteral("Live");
    tableitems[2][0][0] = QStringLiteral("999");  // an item the log does not hold
    graphitemrow[0][0] = 7;
    cfgchanged = true;
    quorin.clearCalls();
    ui->clear();

    theForm6().CommonDialog1.FileTitle = QStringLiteral("trip1.kxl");
    const QString csv = QDir(home.path()).filePath(QStringLiteral("live.csv"));
    ui->answerFileDialog(QStringLiteral("*.csv"), csv);
    f.mnuLogToComma_Click();

    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().endsWith(" 45297.03 ,5.6,89.6, 45297.05 ,21.2,\r\n"));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(f.SSTab1->Tab(), 1);
    EXPECT_EQ(f.SSTab3->Tab(), 2);
    EXPECT_EQ(tabnames[0], QStringLiteral("Live"));
    EXPECT_EQ(tableitems[2][0][0], QStringLiteral("999"));
    EXPECT_EQ(graphitemrow[0][0], 7);
    EXPECT_TRUE(cfgchanged);
    EXPECT_FALSE(haltflag);
    EXPECT_FALSE(PlaybackMode);
    for (int i = 0; i <= 5; ++i) EXPECT_FALSE(f.Command5[i]->isEnabled()) << i;
    EXPECT_EQ(f.lblVIN->text(), QStringLiteral("1G1JC5444R7252367"));
    // Only scale-only decodes reached the control, between the module
    // information lent to the export and given back.
    const std::vector<int32_t> ids = quorin.dispids();
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), quorin_ids::DISPID_GetModuleInfo);
    EXPECT_EQ(ids[1], quorin_ids::DISPID_GetmoduleInfoFromVB);
    EXPECT_EQ(ids.back(), quorin_ids::DISPID_GetmoduleInfoFromVB);
    for (size_t i = 2; i + 1 < ids.size(); ++i) {
        EXPECT_EQ(ids[i] == quorin_ids::DISPID_EngOrMet || ids[i] == quorin_ids::DISPID_GetM22Data, true) << ids[i];
    }

    // A log of another vehicle is refused with its message; nothing is written.
    f.lblVIN->setText(QStringLiteral("1FTRX18W1XKA12345"));
    const QString refused = QDir(home.path()).filePath(QStringLiteral("other.csv"));
    ui->answerFileDialog(QStringLiteral("*.csv"), refused);
    f.mnuLogToComma_Click();
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, QStringLiteral("Configuration does not match vehicle"));
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_EQ(tabnames[0], QStringLiteral("Live"));
}

// The units flag of a graph axis is not stored with the log: opening it takes
// the flag from the axis's unit text, so a km/h axis plots km/h.
TEST_F(LogReaderTest, GraphAxesOfALogAreDrawnInTheUnitsOfTheirLabel) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::None);
    graphnames[0] = QStringLiteral("Vehicle Speed");
    graphitems[0][0][0] = QString::number(kSpeed);
    graphunits[0] = QStringLiteral("km/h");
    graphnames[1] = QStringLiteral("Vehicle Speed");
    graphitems[0][1][0] = QString::number(kSpeed);
    graphunits[1] = QStringLiteral("MPH");
    const QString log = writeLog(QStringLiteral("metric.kxl"), entry(100, kSpeed, 100) + entry(101, 0, 0) +
                                                                   entry(200, kSpeed, 100) + entry(201, 0, 0) +
                                                                   entry(300, kSpeed, 100) + entry(301, 0, 0));
    // Flags as a close leaves them, and one the log must not inherit.
    graphengmet[0] = 1.0;
    graphengmet[1] = 0.0;
    OpenFile(log);
    EXPECT_EQ(graphengmet[0], 0.0);
    EXPECT_EQ(graphengmet[1], 1.0);

    f.Command5_Click(PlaybackBar::StepForward);
    EXPECT_EQ(graphvalues[0], QStringLiteral("160"));  // 100 km/h, not 62 of the MPH scale
    EXPECT_EQ(graphvalues[1], QStringLiteral("10"));
}

TEST_F(LogReaderTest, ExportTextOfShortOddAndOverlongLogs) {
    const QByteArray header = "Time Stamp(Seconds),Vehicle Speed(MPH),Vehicle Speed(km/h),"
                              "Time Stamp(Seconds),Throttle Position(%),\r\n";
    const struct {
        const char* name;
        QByteArray entries;
        QByteArray text;
    } cases[] = {
        // No entries: one empty line.
        {"trip.kxl", {}, "\r\n"},
        // Ends inside its first pass, the last entry cut: no line end after it.
        // Named otherwise than .kxl, its header holds the supported-parameter section.
        {"trip.dat", entry(4529678, kSpeed, 55) + entry(4529700, kThrottle, 204) + entry(4529703, kSpeed, 1).left(10),
         header + " 45296.78 ,5.5,88, 45297 ,20.4,"},
        // A pass cut short by a loss: its first items, under their columns.
        {"trip.kxl", entry(1, kSpeed, 55) + entry(2, kThrottle, 1) + entry(3, 0, 0) + entry(4, kSpeed, 56) + entry(5, 0, 0),
         header + " 0.01 ,5.5,88, 0.02 ,0.1,\r\n 0.04 ,5.6,89.6,\r\n"},
        // A pass halted after its first item (no end of pass): a line of its
        // own, as the record playback makes of it.
        {"trip.kxl", entry(1, kSpeed, 55) + entry(2, kThrottle, 1) + entry(3, 0, 0) + entry(4, kSpeed, 56) +
                         entry(5, kSpeed, 57) + entry(6, kThrottle, 2) + entry(7, 0, 0),
         header + " 0.01 ,5.5,88, 0.02 ,0.1,\r\n 0.04 ,5.6,89.6,\r\n 0.05 ,5.7,91.2, 0.06 ,0.2,\r\n"},
        // The first pass halted: the header names the whole pass after it.
        {"trip.kxl", entry(1, kSpeed, 55) + entry(2, kSpeed, 56) + entry(3, kThrottle, 1) + entry(4, 0, 0) +
                         entry(5, kSpeed, 57) + entry(6, kThrottle, 2) + entry(7, 0, 0),
         header + " 0.01 ,5.5,88,\r\n 0.02 ,5.6,89.6, 0.03 ,0.1,\r\n 0.05 ,5.7,91.2, 0.06 ,0.2,\r\n"},
    };
    for (const auto& c : cases) {
        const QString log = writeLog(QString::fromLatin1(c.name), c.entries);
        QFile in(log);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray out;
        EXPECT_TRUE(buildCsv(in.readAll(), log, out));
        EXPECT_EQ(out, c.text);
    }

    // A first pass of 31 items: the 31st item's header columns, then error 9.
    QByteArray entries;
    for (int i = 0; i < 31; ++i) entries += entry(uint64_t(i), kThrottle, 1);
    const QString log = writeLog(QStringLiteral("long.kxl"), entries);
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray out;
    EXPECT_THROW(buildCsv(in.readAll(), log, out), kx::VbError);
    EXPECT_EQ(out.count("Time Stamp(Seconds),Throttle Position(%),"), 31);
    EXPECT_FALSE(out.contains("\r\n"));
}

// The export's output is never the log it reads, whatever name or link leads
// to it, and is a regular file or a new one: anything else is refused with
// the export's message, the name and the reason, before anything is read or
// written. Without a log open there is nothing to export.
TEST_F(LogReaderTest, ExportRefusesToWriteOverTheLogAndNeedsAnOpenLog) {
    form1& f = theform1();
    f.lbllogname->setText(QString());
    f.mnuLogToComma_Click();
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, QStringLiteral("No LOG file currently open"));

    const QString log = writeLog(QStringLiteral("trip1.kxl"), twoPasses());
    OpenFile(log);
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    f.lbllogname->setText(QStringLiteral("trip1.kxl"));
    const QDir dir(home.path());
    const QString hard = dir.filePath(QStringLiteral("same.csv"));
    ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(hard).constData()), 0);
    const QString soft = dir.filePath(QStringLiteral("alias.csv"));
    ASSERT_TRUE(QFile::link(log, soft));
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.csv")));
    const QString device = dir.filePath(QStringLiteral("null.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const QString itself = dir.filePath(QStringLiteral("./trip1.kxl"));
    const QString exported = QStringLiteral(" is the log being exported (%1)").arg(log);
    const QStringList files = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    const struct {
        const char* what;
        QString name;
        QString detail;
    } cases[] = {
        {"the log itself", itself, itself + exported},
        {"a hard link to the log", hard, hard + exported},
        {"a symbolic link to the log", soft, soft + exported},
        {"a pipe", pipe, pipe + QStringLiteral(" is a named pipe, not a file")},
        {"a folder", folder, folder + QStringLiteral(" is a folder")},
        {"a device", device, device + QStringLiteral(" is a device, not a file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->clear();
        quorin.clearCalls();
        theForm6().CommonDialog1.FileTitle = QStringLiteral("trip1.kxl");
        ui->answerFileDialog(QStringLiteral("*.csv"), c.name);
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        const kx::UiCall box = ui->last(kx::UiCallKind::MsgBox);
        EXPECT_EQ(box.text, kx::standardErrorText(QStringLiteral("M3 - 12 - "), kx::vbErrPathFileAccess,
                                                  kx::errorDescription(kx::vbErrPathFileAccess),
                                                  kx::ErrorText::WithDescription, c.detail));
        EXPECT_EQ(box.title, kx::kErrorTitle);
        // Nothing read, nothing written, nothing waited on.
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetM22Data), 0);
        EXPECT_EQ(ui->count(kx::UiCallKind::MousePointer), 0);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), before);
        in.close();
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), files);
        EXPECT_TRUE(QFileInfo(hard).isFile() && !QFileInfo(hard).isSymLink());
        EXPECT_TRUE(QFileInfo(soft).isSymLink());
    }
}

// A log that opens and plays may still hold a value the control cannot take
// beyond its first pass (a raw value damaged to beyond 32 bits), or a first
// pass longer than the export's 30 columns, and a log may have been damaged
// since it was opened (a code beyond 32 bits, an entry no recording writes,
// a pass that leaves the first pass's items): the export refuses it with its
// box and code, and names the file, the record (as the playback bar counts
// it), the log entry and what it holds. No file is left behind.
TEST_F(LogReaderTest, AnExportNamesTheRecordItCannotConvert) {
    form1& f = theform1();
    const QByteArray threePasses = twoPasses() + entry(4529720, kSpeed, 57) + entry(4529722, kThrottle, 220) +
                                   entry(4529730, 0, 0);
    QByteArray damagedRaw = threePasses;
    damagedRaw.replace(4 * kLogEntrySize + 12, 6, QByteArray(6, '\xFF'));  // entry 5: pass 2's throttle
    QByteArray damagedCode = threePasses;
    damagedCode.replace(1 * kLogEntrySize + 8, 4, QByteArray("\xDE\xAD\xBE\xEF", 4));  // entry 2: pass 1's throttle
    QByteArray wide;
    for (int i = 0; i < 31; ++i) wide += entry(uint64_t(i), kThrottle, 1);
    // Entries no recording writes, in a log that opened sound and was
    // changed since (the opening refuses them): 0xFF over a later time
    // stamp, and a later item code zeroed.
    QByteArray damagedStamp = threePasses;
    damagedStamp.replace(4 * kLogEntrySize, 8, QByteArray(8, '\xFF'));  // entry 5
    QByteArray zeroedCode = threePasses;
    zeroedCode.replace(3 * kLogEntrySize + 8, 4, QByteArray(4, '\0'));  // entry 4: pass 2's speed
    // Passes that leave the first pass's items: pass 2's end damaged into
    // the throttle's code (passes 2 and 3 would run together, a line longer
    // than the header), pass 3's items swapped, and pass 3's speed code
    // damaged into one of no item (before it could be converted).
    QByteArray mergedPasses = threePasses;
    mergedPasses.replace(5 * kLogEntrySize + 8, 4, entry(0, kThrottle, 0).mid(8, 4));  // entry 6
    const QByteArray swapped = twoPasses() + entry(4529720, kThrottle, 220) + entry(4529722, kSpeed, 57) +
                               entry(4529730, 0, 0);
    QByteArray foreignCode = threePasses;
    foreignCode.replace(6 * kLogEntrySize + 8, 4, QByteArray("\xDE\xAD\xBE\xEF", 4));  // entry 7
    const QString limit = QStringLiteral(", beyond the largest number the control converts (2147483647)");
    const struct {
        const char* name;
        QByteArray entries;
        int error;
        QString reason;
        bool changedSinceOpened = false;
    } cases[] = {
        {"stamp.kxl", damagedStamp, kx::vbErrInvalidFileFormat,
         QStringLiteral(": record 2 (log entry 5) has the time stamp 18446744073709551615, beyond the hundredths of "
                        "a second in a day"),
         true},
        {"zeroed.kxl", zeroedCode, kx::vbErrInvalidFileFormat,
         QStringLiteral(": record 2 (log entry 4) ends a pass but holds the value 56"), true},
        {"raw.kxl", damagedRaw, kx::vbErrOverflow,
         QStringLiteral(": record 2 (log entry 5) holds the raw value 281474976710655 of Throttle Position (item %1)")
                 .arg(kThrottle) +
             limit},
        {"merged.kxl", mergedPasses, kx::vbErrInvalidFileFormat,
         QStringLiteral(": record 2 (log entry 6) holds the item code %1 as item 3 of its pass, past the 2 items of "
                        "the first pass")
             .arg(kThrottle),
         true},
        {"swapped.kxl", swapped, kx::vbErrInvalidFileFormat,
         QStringLiteral(": record 3 (log entry 7) holds the item code %1 as item 1 of its pass, where the first pass "
                        "has the item code %2")
             .arg(kThrottle)
             .arg(kSpeed),
         true},
        {"foreign.kxl", foreignCode, kx::vbErrInvalidFileFormat,
         QStringLiteral(": record 3 (log entry 7) holds the item code 3735928559 as item 1 of its pass, where the "
                        "first pass has the item code %1")
             .arg(kSpeed),
         true},
        {"code.kxl", damagedCode, kx::vbErrOverflow,
         QStringLiteral(": record 1 (log entry 2) holds the item code 3735928559") + limit, true},
        {"wide.kxl", wide + entry(40, 0, 0), kx::vbErrSubscript,
         QStringLiteral(": record 1 (log entry 31) holds item 31 of its pass; the export takes 30 items a pass")},
    };
    const QDir dir(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = writeLog(QString::fromLatin1(c.name), c.changedSinceOpened ? threePasses : c.entries);
        ui->clear();
        // As the Open command leaves them.
        currec = 0;
        playfile = log;
        OpenFile(log);
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << "it opens";
        if (c.changedSinceOpened) writeLog(QString::fromLatin1(c.name), c.entries);
        f.lbllogname->setText(QString::fromLatin1(c.name));
        theForm6().CommonDialog1.FileTitle = QString::fromLatin1(c.name);
        const QStringList files = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ui->answerFileDialog(QStringLiteral("*.csv"), dir.filePath(QStringLiteral("out.csv")));
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text.toStdString(),
                  kx::standardErrorText(QStringLiteral("M3 - 12 - "), c.error, kx::errorDescription(c.error),
                                        kx::ErrorText::WithDescription, log + c.reason)
                      .toStdString());
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    }
}

// An export that fails leaves no part of its file behind: a file of that
// name keeps what it held, a new name stays free.
TEST_F(LogReaderTest, AFailedExportLeavesNoPartialFile) {
    form1& f = theform1();
    // A first pass of 31 items: the 31st item has no metric column.
    QByteArray entries;
    for (int i = 0; i < 31; ++i) entries += entry(uint64_t(i), kThrottle, 1);
    const QString log = writeLog(QStringLiteral("long.kxl"), entries + entry(40, 0, 0));
    OpenFile(log);
    f.lbllogname->setText(QStringLiteral("long.kxl"));
    const QDir dir(home.path());
    const QString old = dir.filePath(QStringLiteral("old.csv"));
    {
        QFile out(old);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("an earlier export\r\n");
    }
    for (const QString& name : {old, dir.filePath(QStringLiteral("new.csv"))}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList files =
            dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        ui->clear();
        theForm6().CommonDialog1.FileTitle = QStringLiteral("long.kxl");
        ui->answerFileDialog(QStringLiteral("*.csv"), name);
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QLatin1String("error code M3 - 12 - 9 ")))
            << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), files);
        EXPECT_EQ(ui->last(kx::UiCallKind::MousePointer).number, kx::vbDefault);
    }
    QFile out(old);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "an earlier export\r\n");
}

// An export that ends in a refusal or an error tells it with its progress
// window ("Exporting to CSV") gone and the normal pointer: a refused log
// before the window comes at all, an error of the conversion once it is
// closed, so that no box stands over it.
TEST_F(LogReaderTest, AnExportTellsItsEndWithItsProgressWindowGone) {
    form1& f = theform1();
    QByteArray wide;
    for (int i = 0; i < 31; ++i) wide += entry(uint64_t(i), kThrottle, 1);
    const struct {
        const char* what;
        QByteArray entries;
        QString vin;  // the vehicle's, shown
        bool playback;
        QString box;
        bool shown;   // the progress window came before the box
    } cases[] = {
        {"an error of the conversion", wide + entry(40, 0, 0), QStringLiteral("1G1JC5444R7252367"), true,
         kx::kErrorTitle, true},
        {"a log of another vehicle, connected", twoPasses(), QStringLiteral("1FTRX18W1XKA12345"), false,
         QStringLiteral("Configuration does not match vehicle"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = writeLog(QStringLiteral("trip.kxl"), c.entries);
        OpenFile(log);
        f.lbllogname->setText(QStringLiteral("trip.kxl"));
        f.lblVIN->setText(c.vin);
        PlaybackMode = c.playback;
        theForm6().CommonDialog1.FileTitle = QStringLiteral("trip.kxl");
        ui->clear();
        ui->answerFileDialog(QStringLiteral("*.csv"), QDir(home.path()).filePath(QStringLiteral("trip.csv")));
        ui->answerMsgBox(c.box, kx::vbOK, [&] {
            EXPECT_FALSE(kx::isLoaded<Form15>() && !theForm15().isHidden());
            EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
        });
        f.mnuLogToComma_Click();
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->count(kx::UiCallKind::MousePointer), c.shown ? 2 : 0);
        EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("trip.csv"))));
    }
}

}  // namespace
