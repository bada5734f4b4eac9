// The configuration section: writer bytes, readers of every accepted version,
// refusal of what cannot be read, and the log header without the catalogue.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "common/cp1252.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"

using namespace korvexa;

namespace {

// Sum of the fixed header lines: 12 version characters and CR LF (14), the VIN padded to 17 and CR
// LF (19), the module length byte and CR LF (3), then CR LF after the empty module text (2). A
// module text adds its own length, so tests that save "ECU" use kHeader + 3.
constexpr int kHeader = 38;               // 1.11 header with an empty module text
constexpr int kIntRecords = 786 * 4;      // records 1-31
constexpr int kItemRecords = 190 * 4;     // records 32-38
constexpr int kGraphRecords = 20 * 4;     // records 39-43
// The eight text records hold 20 + 15 + 40 + 80 + 40 + 80 + 260 + 260 texts. An empty text still
// takes one byte, its zero length, so the count of texts is also the count of bytes.
constexpr int kStrings = 795;             // records 44-51, all texts empty
constexpr int kSupported = 500 * 4;       // record 52
constexpr int kCodeRaw = 340 * 4;         // records 53-65
// Comes to 38 + 3144 + 760 + 80 + 795 + 2000 + 1360 = 8177 bytes. It holds only while all texts
// are empty; each character of a text adds one byte.
constexpr int kDefaultSize =
    kHeader + kIntRecords + kItemRecords + kGraphRecords + kStrings + kSupported + kCodeRaw;

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error; the
// cast to char keeps the bit pattern.
QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b) out.append(char(v));
    return out;
}

// The page model as start-up leaves it, as far as the file stores it.
void resetPageModel() {
    // The file stores 20 of these slots, 40 of the next group, 26 rows per table page and 15 tab
    // names. The loops here clear one element more of each, so that nothing left in the extra
    // element passes from one test to the next.
    for (int s = 0; s < 21; ++s) {
        graphauto[s] = 0; gauge4itemrow[s] = -1; gauge4savetype[s] = 0; gauge4engmet[s] = 1;
        gauge4type[s] = 0; gauge4speed[s] = 0; graphunits[s].clear(); graphnames[s].clear();
        for (auto& c : gauge4cells[s]) c.clear();
        for (auto& c : gauge4items[s]) c.clear();
        for (auto& c : gauge4last[s]) c.clear();
        for (int b = 0; b < 2; ++b) { gauge4limits[s][b].clear(); gauge4sounds[s][b].clear(); }
    }
    for (int s = 0; s < 41; ++s) {
        gauge8itemrow[s] = 0; gauge8savetype[s] = 0; gauge8engmet[s] = 1; gauge8type[s] = 0;
        // -9999 is the start value the default-bytes test expects in all 40 fields of record 17,
        // so changing it here changes the expected bytes there.
        gauge8speed[s] = 0; graphminmax[s] = -9999;
        for (auto& c : gauge8cells[s]) c.clear();
        for (auto& c : gauge8items[s]) c.clear();
        for (int b = 0; b < 2; ++b) { gauge8limits[s][b].clear(); gauge8sounds[s][b].clear(); }
    }
    for (auto& r : reserved5) r = 0;
    for (auto& g : GaugesPerPage) g = 4;
    for (auto& g : griditemrow) for (auto& r : g) r = 0;
    for (auto& r : tablerowused) r = -1;
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 27; ++r) {
            tableengmet[p][r] = 1;
            for (auto& c : tablecells[p][r]) c.clear();
            for (auto& c : tableitems[p][r]) c.clear();
            for (auto& c : tablelast[p][r]) c.clear();
        }
    for (auto& p : tablespeed) for (auto& s : p) for (auto& r : s) r = 0;
    for (auto& p : tablelimits) for (auto& r : p) for (auto& b : r) b.clear();
    for (auto& p : tablesounds) for (auto& r : p) for (auto& b : r) b.clear();
    for (auto& p : graphitems) for (auto& a : p) for (auto& c : a) c.clear();
    for (auto& c : graphcount) c = 0;
    for (int t = 0; t < 16; ++t) tabnames[t].clear();
    for (auto& r : supportedarr) for (auto& c : r) c.clear();
    pidcnt = 0;
}

// The control in scale-only mode: texts that show code, units and raw value.
std::optional<ParameterRecord> fakeRecord(int32_t units, int32_t code, int32_t raw) {
    // Each text is derived from the arguments, so an expected cell shows which code, units and raw
    // value were passed and which field landed there. Code 3 with units 0 and raw 1 gives
    // "Name3M", "C", "v1" and "raw3"; nonzero units give the ending "E" and "F" instead.
    const QString c = QString::number(code);
    return ParameterRecord{c, QStringLiteral("-2147483648"), QStringLiteral("Name") + c + (units ? "E" : "M"),
                           units ? QStringLiteral("F") : QStringLiteral("C"),
                           QStringLiteral("v") + QString::number(raw), QStringLiteral("raw") + c};
}

// Every record kind filled with something other than its default.
void fillPageModel() {
    // The loops stop at the counts the file stores, one short of those in resetPageModel. Values
    // mostly depend on the index, so that a record read from the wrong place gives a wrong number
    // rather than a plausible one.
    for (int s = 0; s < 20; ++s) {
        graphauto[s] = s % 2; gauge4itemrow[s] = s; gauge4savetype[s] = s % 5; gauge4engmet[s] = s % 2;
        gauge4type[s] = s % 5; gauge4speed[s] = 4; graphunits[s] = QStringLiteral("u%1").arg(s);
        gauge4cells[s][0] = QString::number(100 + s); gauge4items[s][0] = QString::number(100 + s);
        gauge4limits[s][0] = QStringLiteral("%1.5").arg(s); gauge4sounds[s][1] = QStringLiteral("/snd/a%1.wav").arg(s);
    }
    gauge4last[3][0] = QStringLiteral("5");  // a unit text that begins with a digit
    for (int s = 0; s < 40; ++s) {
        gauge8itemrow[s] = 40 - s; gauge8savetype[s] = 1; gauge8engmet[s] = (s + 1) % 2; gauge8type[s] = 2;
        gauge8speed[s] = 2; graphminmax[s] = s - 20;
        gauge8cells[s][0] = QString::number(16777216 + s); gauge8items[s][0] = gauge8cells[s][0];
        gauge8limits[s][1] = QStringLiteral("L%1").arg(s); gauge8sounds[s][0] = QStringLiteral("b.wav");
    }
    // A fraction loses its part below the integer when written, yet the round trip can still
    // compare bytes: 2.5 is stored as 2, and 2 saved again gives the same field.
    graphminmax[0] = 2.5;
    graphminmax[1] = -2.5;
    graphminmax[2] = -9999;
    reserved5[2] = 7;
    GaugesPerPage[1] = 8;
    // Gives the 130 fields the distinct values 0 to 129, so two of the ten grid records read in
    // the wrong order cannot go unnoticed.
    for (int g = 0; g < 10; ++g) for (int r = 0; r < 13; ++r) griditemrow[g][r] = g * 13 + r;
    for (int r = 0; r < 26; ++r) tablerowused[r] = r % 3 ? r : -1;
    for (int p = 0; p < 5; ++p) {
        for (int r = 0; r < 26; ++r) {
            tableengmet[p][r] = (p + r) % 2;
            // The + 1 keeps the first code from being 0, which in the file means no item. Page 0
            // row 2 gets 3 and page 4 row 25 gets 4026; later tests look for both.
            tablecells[p][r][0] = QString::number(p * 1000 + r + 1);
            tableitems[p][r][0] = tablecells[p][r][0];
            tablelimits[p][r][0] = QStringLiteral("%1").arg(r);
            tablesounds[p][r][1] = QStringLiteral("s\u00B0%1.wav").arg(p);  // a Windows-1252 character
        }
        // Only the leading digits survive saving: the field holds 12, and reading gives back "12".
        // The bytes of a second save therefore still agree with the first.
        tablelast[p][2][0] = QStringLiteral("12abc");
        for (int side = 0; side < 2; ++side) for (int r = 0; r < 13; ++r) tablespeed[p][side][r] = 1 + side;
        graphitems[p][p % 4][0] = QString::number(50 + p);
    }
    // Replaces nothing on axis 0, but the next line overwrites the 52 that the loop put on axis 2.
    // Page 2 then holds 7, 0, 9, 0, a gap that tells counting the items from taking the highest
    // used axis.
    graphitems[2][0][0] = QStringLiteral("7");
    graphitems[2][2][0] = QStringLiteral("9");
    for (int t = 0; t < 15; ++t) tabnames[t] = QStringLiteral("Page %1").arg(t);
    // 255 is the longest text a single length byte can announce. It also puts a length above 127
    // in the file, which code that walks the texts must read as unsigned.
    tabnames[3] = QString(255, QLatin1Char('x'));
    // Fills rows 0, 3, 6 and so on up to 498, which makes 167 rows with a code and leaves empty
    // rows between them.
    for (int r = 0; r < 500; r += 3) supportedarr[r][0] = QString::number(16842752 + r);
}

QByteArray saveNow(bool withSupported = true, const QStringList& module = {}) {
    // Captures the global page model at the moment of the call, so a test must finish setting it
    // before it saves. With withSupported false the 500 catalogue fields are left out.
    return encodeConfigSection(captureConfig(), QStringLiteral("NOT DETECTED"), module, withSupported);
}

uint32_t be32(const QByteArray& b, int at) {
    uint32_t v = 0;
    // The cast to uint8_t is needed where char is signed: a byte such as 0x80 would otherwise
    // widen to a negative int and set all the higher bits of the result.
    for (int k = 0; k < 4; ++k) v = (v << 8) | uint8_t(b[at + k]);
    return v;
}

class ConfigFormat : public ::testing::Test {
protected:
    // The page model is global and the tests write to it directly, so each test starts from the
    // same reset state and does not depend on the order they run in.
    void SetUp() override { resetPageModel(); }
};

// ---------------------------------------------------------------- writer bytes

TEST_F(ConfigFormat, DefaultPageModelHasTheDocumentedBytes) {
    const QByteArray b = saveNow();
    ASSERT_EQ(b.size(), kDefaultSize);
    EXPECT_EQ(b.left(kHeader), QByteArray("Version 1.11\r\nNOT DETECTED     \r\n") + bytes({0, 13, 10, 13, 10}));
    // Integers are stored with 32768 added, high byte first, so 0 becomes 0x8000 and -1 becomes
    // 0x7FFF.
    EXPECT_EQ(b.mid(kHeader, 4), bytes({0, 0, 0x80, 0}));                   // graphauto(0) = 0
    const int itemrow4 = kHeader + (20 + 5 + 5) * 4;                          // record 4
    EXPECT_EQ(b.mid(itemrow4, 4), bytes({0, 0, 0x7F, 0xFF}));               // -1
    // Skips the 246 fields of records 1 to 16. The value expected below is -9999 + 32768 = 22769,
    // which is 0x58F1.
    const int minmax = kHeader + (20 + 5 + 5 + 20 + 40 + 130 + 26) * 4;      // record 17
    for (int i = 0; i < 40; ++i) EXPECT_EQ(b.mid(minmax + 4 * i, 4), bytes({0, 0, 0x58, 0xF1}));
    // Every code field is 00 00 00 00 and every text the single byte 00.
    EXPECT_EQ(b.mid(kHeader + kIntRecords, kItemRecords + kGraphRecords + kStrings + kSupported + kCodeRaw),
              QByteArray(kItemRecords + kGraphRecords + kStrings + kSupported + kCodeRaw, '\0'));
}

TEST_F(ConfigFormat, FieldsAreEncodedAsTheFormatSays) {
    graphminmax[0] = 2.5;
    graphminmax[1] = -2.5;
    graphminmax[2] = 40000;    // held to the 16-bit range
    graphminmax[3] = -40000;
    tablecells[0][0][0] = QStringLiteral("16");
    tablecells[0][1][0] = QStringLiteral("-5");  // a negative code is no item
    tabnames[0] = QStringLiteral("Engine");
    tabnames[1] = QString(300, QLatin1Char('y'));  // cut to 255
    const QByteArray b = saveNow();
    const int minmax = kHeader + 246 * 4;
    // The four fields in turn: 2.5 + 32768 is cut to 32770 (0x8002), -2.5 + 32768 = 32765.5 is cut
    // to 32765 (0x7FFD), 40000 stops at 0xFFFF and -40000 stops at 0. The cut happens after the
    // offset is added, which is why a negative fraction goes down to -3 and not toward zero.
    EXPECT_EQ(b.mid(minmax, 16), bytes({0, 0, 0x80, 0x02, 0, 0, 0x7F, 0xFD, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
    // Records 32 and 33 come first with 20 and 40 codes, hence the 60 fields skipped.
    const int tablecells0 = kHeader + kIntRecords + 60 * 4;  // record 34
    EXPECT_EQ(b.mid(tablecells0, 8), bytes({0, 0, 0, 0x10, 0, 0, 0, 0}));
    // The 20 bytes skipped are record 44, whose texts are all empty here and take one length byte
    // each.
    const int names = kHeader + kIntRecords + kItemRecords + kGraphRecords + 20;  // record 45
    EXPECT_EQ(b.mid(names, 7), QByteArray("\x06") + "Engine");
    EXPECT_EQ(uint8_t(b[names + 7]), 255);
    // The length bytes of both names are already in kDefaultSize, so only the characters add to
    // it: 6 for "Engine" and 255 for the name cut from 300.
    EXPECT_EQ(b.size(), kDefaultSize + 6 + 255);

    // Reading back: 2.5 gives 2, -2.5 gives -3.
    resetPageModel();
    const ConfigRead r = parseConfigSection(b, QString());
    ASSERT_TRUE(r.ok);
    // Reading has two steps: parseConfigSection fills an image and leaves the globals alone, and
    // applyConfigBody copies the image into them. The second step belongs after the check of r.ok.
    applyConfigBody(r.image, fakeRecord);
    EXPECT_EQ(graphminmax[0], 2);
    EXPECT_EQ(graphminmax[1], -3);
    EXPECT_EQ(graphminmax[2], 32767);
    EXPECT_EQ(graphminmax[3], -32768);
    EXPECT_EQ(tabnames[1], QString(255, QLatin1Char('y')));
}

TEST_F(ConfigFormat, VinLineAndModuleLines) {
    // The VIN field is fixed at 17 characters: "NOT DETECTED" has 12 and gets 5 spaces, and a text
    // of 20 loses its last 3.
    EXPECT_EQ(vinLineText(QStringLiteral("NOT DETECTED")), QStringLiteral("NOT DETECTED     "));
    EXPECT_EQ(vinLineText(QStringLiteral("1FTRX18W1XKA12345")), QStringLiteral("1FTRX18W1XKA12345"));
    EXPECT_EQ(vinLineText(QStringLiteral("1FTRX18W1XKA12345XYZ")), QStringLiteral("1FTRX18W1XKA12345"));
    // A module text of 13 characters gives the length line 0D 0D 0A; the reader
    // reads it by count.
    const QString module = QStringLiteral("PCM 13 chars!");
    const QByteArray b = encodeConfigSection(captureConfig(), QStringLiteral("1FTRX18W1XKA12345"),
                                             {module, QStringLiteral("ignored")}, true);
    // Offset 33 is the end of the version and VIN lines (14 + 19). The 18 bytes are the length
    // line (3), the text (13) and its line end (2); the second entry of the list leaves no trace.
    EXPECT_EQ(b.mid(33, 18), bytes({13, 13, 10}) + module.toLatin1() + "\r\n");
    const ConfigRead r = parseConfigSection(b, QString());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header.vin, QStringLiteral("1FTRX18W1XKA12345"));
    EXPECT_EQ(r.header.moduleInfo, module);
    EXPECT_EQ(r.end, b.size());
}

// ---------------------------------------------------------------- round trip

TEST_F(ConfigFormat, RoundTripOfEveryRecordKind) {
    fillPageModel();
    const QByteArray saved = saveNow(true, {QStringLiteral("ECU")});
    resetPageModel();
    tableitems[4][26][0] = QStringLiteral("untouched");  // beyond the rows the file holds
    supportedarr[1][0] = QStringLiteral("stale");       // row without code in the file

    // The 18 extra bytes make sure that reading stops by the format's own count and not at the end
    // of the data; r.end has to point at the first of them.
    const ConfigRead r = parseConfigSection(saved + QByteArray(18, '\x01'), QString());  // log entries follow
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.end, saved.size());
    EXPECT_EQ(r.header.version, kConfigVersion);
    // intWidth is one less than the bytes per integer: 3 for the four-byte fields, 1 for the
    // two-byte fields of versions before 1.01.
    EXPECT_EQ(r.header.intWidth, 3);
    applyConfigBody(r.image, fakeRecord);

    // Saving again gives the same bytes.
    EXPECT_EQ(saveNow(true, {QStringLiteral("ECU")}), saved);

    EXPECT_EQ(reserved5[2], 7);
    EXPECT_EQ(GaugesPerPage[1], 8);
    // The reset value of this slot is -1, so the 0 can only have come from the file.
    EXPECT_EQ(gauge4itemrow[0], 0);
    EXPECT_EQ(griditemrow[9][12], 129);
    EXPECT_EQ(tablespeed[3][1][12], 2);
    // Item texts rebuilt in each item's units.
    EXPECT_EQ(tablecells[0][1][1], QStringLiteral("Name2E"));   // (0 + 1) % 2 = 1: English
    EXPECT_EQ(tablecells[0][2][1], QStringLiteral("Name3M"));
    EXPECT_EQ(tablecells[0][2][2], QStringLiteral("v1"));
    EXPECT_EQ(tablecells[0][2][3], QStringLiteral("C"));
    EXPECT_EQ(gauge8cells[0][1], QStringLiteral("Name16777216E"));
    EXPECT_EQ(gauge4items[5][1], QStringLiteral("raw105"));
    EXPECT_EQ(gauge4last[3][0], QStringLiteral("5"));
    EXPECT_EQ(gauge4last[3][1], QStringLiteral("raw5"));
    EXPECT_EQ(tablelast[1][2][0], QStringLiteral("12"));
    EXPECT_EQ(tablesounds[4][25][1], QStringLiteral("s\u00B04.wav"));
    EXPECT_EQ(tabnames[3], QString(255, QLatin1Char('x')));
    // Graph page 2 holds the codes 7, 0, 9, 0: a count, not the highest axis.
    EXPECT_EQ(graphcount[2], 2);
    // Names are indexed as page * 4 + axis, so page 2 has slots 8 to 11, and axes 0 and 2 are
    // slots 8 and 10. The "E" shows that the names were asked for with nonzero units.
    EXPECT_EQ(graphnames[8], QStringLiteral("Name7E"));
    EXPECT_EQ(graphnames[10], QStringLiteral("Name9E"));
    EXPECT_EQ(graphcount[0], 1);
    EXPECT_EQ(pagebase, 16);
    // Catalogue: 167 rows with codes; rows without code stay as they were.
    EXPECT_EQ(pidcnt, 167);
    EXPECT_EQ(supportedarr[3][0], QStringLiteral("16842755"));
    // The catalogue is converted with raw value 0, while the table cells above were converted with
    // 1 and show "v1".
    EXPECT_EQ(supportedarr[3][4], QStringLiteral("v0"));
    EXPECT_EQ(supportedarr[1][0], QStringLiteral("stale"));
    EXPECT_EQ(tableitems[4][26][0], QStringLiteral("untouched"));
}

TEST_F(ConfigFormat, ItemTheControlCannotConvertKeepsItsCode) {
    tablecells[1][4][0] = QStringLiteral("305419896");
    tableitems[1][4][0] = QStringLiteral("305419896");
    const QByteArray saved = saveNow();
    resetPageModel();
    const ConfigRead r = parseConfigSection(saved, QString());
    ASSERT_TRUE(r.ok);
    // An empty result stands for a code the control does not know. The code must stay in its cell
    // with the other texts empty, since it is what the next save writes; dropping it would lose
    // the user's item.
    applyConfigBody(r.image, [](int32_t, int32_t, int32_t) { return std::optional<ParameterRecord>(); });
    EXPECT_EQ(tablecells[1][4][0], QStringLiteral("305419896"));
    EXPECT_EQ(tablecells[1][4][1], QString());
    EXPECT_EQ(tableitems[1][4][0], QStringLiteral("305419896"));
}

// ---------------------------------------------------------------- older versions

// A body written by hand: integer fields of intBytes bytes, each record filled
// with its own marker so that any slip of order shows.
struct HandBuilt {
    QByteArray b;
    void line(const QByteArray& text) { b += text + "\r\n"; }
    // Adds the same 32768 offset as the writer and emits the high byte first. A value of 1 becomes
    // 80 01 with two bytes and 00 00 80 01 with four.
    void ints(int n, int value, int intBytes) {
        const uint32_t m = uint32_t(value + 32768);
        for (int i = 0; i < n; ++i)
            for (int k = intBytes - 1; k >= 0; --k) b.append(char((m >> (8 * k)) & 0xFF));
    }
    // Codes take four bytes and no offset in all versions, so there is no width parameter here,
    // even for files whose integers have two bytes.
    void codes(int n, uint32_t code) {
        for (int i = 0; i < n; ++i)
            for (int k = 3; k >= 0; --k) b.append(char((code >> (8 * k)) & 0xFF));
    }
    // The length is stored in one byte, so text must not exceed 255 characters.
    void strings(int n, const QByteArray& text) {
        for (int i = 0; i < n; ++i) b += char(text.size()) + text;
    }
};

// Builds the file without encodeConfigSection, so that a mistake made alike in writer and reader
// cannot cancel itself out. The flags choose what differs between versions: the two module lines,
// the integer width, the speed records 29 to 31 and the catalogue.
QByteArray handBuilt(const QByteArray& version, bool moduleLines, int intBytes, bool speeds, bool supported) {
    HandBuilt h;
    h.line(version);
    h.line("1G1JC5444R7252367");
    if (moduleLines) {
        // The length byte of "PCM". It must equal the size of the text on the next line, since the
        // reader takes that text by count.
        h.line("\x03");
        h.line("PCM");
    }
    // Records 1 to 28, each filled with its record number.
    const int counts[] = {20, 5, 5, 20, 40, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 26, 40, 20, 40, 20, 40,
                          26, 26, 26, 26, 26, 20, 40};
    // The counts must add up to 596 fields; with the 190 speed fields that follow in newer
    // versions they give the 786 of kIntRecords.
    for (int rec = 1; rec <= 28; ++rec) h.ints(counts[rec - 1], rec, intBytes);
    if (speeds) {
        h.ints(20, 29, intBytes);
        h.ints(40, 30, intBytes);
        h.ints(130, 31, intBytes);
    }
    h.codes(20, 32); h.codes(40, 33);
    for (int p = 0; p < 5; ++p) h.codes(26, 34 + p);
    for (int p = 0; p < 5; ++p) h.codes(4, 39 + p);
    h.strings(20, "unit"); h.strings(15, "name"); h.strings(40, "4L"); h.strings(80, "8L");
    h.strings(40, "4S"); h.strings(80, "8S"); h.strings(260, "TL"); h.strings(260, "TS");
    // When the catalogue is left out, record 53 follows the texts directly. The markers keep their
    // record numbers, so the checks on 53 and 65 hold in both layouts.
    if (supported) h.codes(500, 52);
    h.codes(20, 53); h.codes(40, 54); h.codes(20, 55);
    for (int p = 0; p < 5; ++p) h.codes(26, 56 + p);
    for (int p = 0; p < 5; ++p) h.codes(26, 61 + p);
    return h.b;
}

// One file layout together with the name given to the parser. The name matters because a section
// looks the same in its header whether or not it holds the catalogue: source and supportedInFile
// must agree with the rule for that version.
struct OlderCase {
    const char* version;
    bool moduleLines;
    int intBytes;
    bool speeds;
    const char* source;
    bool supportedInFile;
};

TEST_F(ConfigFormat, EveryAcceptedVersionIsReadFromAHandBuiltFile) {
    // From the rows: a name ending in kxl, in any case of letters, means no catalogue for 1.10 and
    // 1.02, while 1.00 holds one even under such a name. An empty name or one ending in log
    // expects the catalogue.
    const OlderCase cases[] = {
        {"Version 1.11", true, 4, true, "", true},
        {"Version 1.10", true, 4, true, "", true},
        {"Version 1.10", true, 4, true, "/logs/Trip.KxL", false},
        {"Version 1.03", false, 4, true, "", true},
        {"Version 1.02", false, 4, true, "temp.kxl", false},
        {"Version 1.01", false, 4, true, "/logs/trip.log", true},
        {"Version 1.00", false, 2, false, "", true},
        {"Version 1.00", false, 2, false, "/logs/trip.kxl", true},  // always read before 1.01
        {"Version 0.94", false, 2, false, "", true},
        {"Version 0.93", false, 2, false, "", true},
    };
    for (const OlderCase& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " from '" + c.source + "'");
        resetPageModel();
        // Markers for what a file may not contain. A version without speed records must leave both
        // 77s, and a file without the catalogue must leave "kept" and 9; any other value means
        // that fields were touched without data for them.
        gauge4speed[0] = 77;
        tablespeed[4][1][12] = 77;
        supportedarr[0][0] = QStringLiteral("kept");
        pidcnt = 9;
        const QByteArray file = handBuilt(c.version, c.moduleLines, c.intBytes, c.speeds, c.supportedInFile);
        const ConfigRead r = parseConfigSection(file, QString::fromLatin1(c.source));
        ASSERT_TRUE(r.ok);
        // Catches a wrong choice of layout: a catalogue wrongly expected or skipped would shift
        // the end by 2000 bytes.
        EXPECT_EQ(r.end, file.size());
        EXPECT_EQ(r.header.intWidth, c.intBytes == 4 ? 3 : 1);
        EXPECT_EQ(r.header.hasModuleInfo, c.moduleLines);
        if (c.moduleLines) {
            EXPECT_EQ(r.header.moduleInfo, QStringLiteral("PCM"));
        }
        applyConfigBody(r.image, fakeRecord);

        // Expected numbers are record numbers, mostly taken at the last element of an array.
        // griditemrow[9] is the tenth grid record, number 15, and tableengmet[4] is the fifth of
        // records 22 to 26.
        EXPECT_EQ(graphauto[19], 1);
        EXPECT_EQ(griditemrow[9][12], 15);
        EXPECT_EQ(tableengmet[4][25], 26);
        EXPECT_EQ(gauge8type[39], 28);
        EXPECT_EQ(gauge4speed[0], c.speeds ? 29 : 77);
        EXPECT_EQ(tablespeed[4][1][12], c.speeds ? 31 : 77);
        EXPECT_EQ(gauge4cells[0][0], QStringLiteral("32"));  // follows record 28 directly before 1.01
        EXPECT_EQ(tablecells[4][25][0], QStringLiteral("38"));
        EXPECT_EQ(graphitems[4][3][0], QStringLiteral("43"));
        EXPECT_EQ(graphcount[4], 4);
        EXPECT_EQ(tablesounds[4][25][1], QStringLiteral("TS"));
        EXPECT_EQ(supportedarr[0][0], c.supportedInFile ? QStringLiteral("52") : QStringLiteral("kept"));
        EXPECT_EQ(pidcnt, c.supportedInFile ? 500 : 9);
        EXPECT_EQ(gauge4items[0][0], QStringLiteral("53"));
        EXPECT_EQ(tablelast[4][25][0], QStringLiteral("65"));
    }
}

// ---------------------------------------------------------------- refusal

TEST_F(ConfigFormat, ShortCutOrUnknownSectionsAreRefusedSayingWhy) {
    fillPageModel();
    const QByteArray good = saveNow(true, {QStringLiteral("ECU")});
    const QByteArray oldGood = handBuilt("Version 0.93", false, 2, false, true);
    QByteArray lfOnly = good;
    // Replaces two bytes by two, so the 12 version characters and all later offsets stay the same
    // and only the line end is wrong.
    lfOnly.replace(12, 2, "\n ");  // line end out of step
    QByteArray overflow = good;
    // Changes the second byte of the first integer, turning 00 00 80 00 into 00 01 80 00. That is
    // 98304, and less the offset 65536, the number the fault text quotes. The + 3 is the module
    // text "ECU".
    overflow[kHeader + 3 + 1] = char(0x01);  // graphauto(0) = 0x00018000 - 32768: beyond 16 bits
    // The texts begin after the integer and item records; the first is graph
    // slot 0's unit "u0", then "u1"...
    const int texts = kHeader + 3 + kIntRecords + kItemRecords + kGraphRecords;
    ASSERT_EQ(good.mid(texts, 3), QByteArray("\x02u0"));
    // A length byte of 0xFF: the text takes in the fields after it, and the
    // rest is read out of step.
    QByteArray longText = good;
    // The 255 characters now taken as one unit include the length bytes of the texts behind it,
    // such as 0x02, and these are what the reader reports as unprintable.
    longText[texts] = char(0xFF);
    // A unit that holds a control character, and a sound path that holds NUL.
    QByteArray controlInUnit = good;
    controlInUnit[texts + 2] = char(0x1F);
    QByteArray nulInPath = good;
    {
        // The first alarm sound of the table rows: skip the texts before it.
        qsizetype pos = texts;
        // Steps over 535 texts by their length bytes. The cast to uint8_t is essential: the page
        // name of 255 characters has length byte 0xFF, which as a signed char would be -1 and move
        // pos by nothing.
        for (int field = 0; field < 20 + 15 + 40 + 80 + 40 + 80 + 260; ++field) pos += 1 + uint8_t(good[pos]);
        pos += 1;  // row 0's first sound is empty; its second is "s\xB00.wav"
        ASSERT_EQ(good.mid(pos, 8), QByteArray("\x07s\xB0" "0.wav"));
        // pos is at the length byte, so pos + 2 is the degree sign after the "s". The length stays
        // 7, and the NUL is the only thing wrong with the text.
        nulInPath[pos + 2] = '\0';
    }
    // Each fault text names the place where reading stopped, so the cuts are chosen to fall in
    // known records. For "cut in the strings" the 20 units take 70 bytes and the first three page
    // names 21, so a cut at 100 falls inside the fourth name, the one of 255 characters.
    const struct {
        const char* what;
        QByteArray file;
        const char* fault;
    } cases[] = {
        {"empty", QByteArray(), "it is empty"},
        {"cut in the version line", good.left(7),
         "its first line is none of the versions of a configuration this program reads"},
        {"cut in the VIN line", good.left(20), "it ends inside its header lines"},
        {"cut in the module lines", good.left(36), "it ends inside its header lines"},
        {"header only", good.left(kHeader + 3),
         "it ends inside its configuration, in the automatic scaling of the graphs"},
        {"cut by one byte", good.left(good.size() - 1),
         "it ends inside its configuration, in the last values of the table rows"},
        {"cut in the strings", good.left(texts + 100), "it ends inside its configuration, in the page names"},
        {"0.93 cut by one byte", oldGood.left(oldGood.size() - 1),
         "it ends inside its configuration, in the last values of the table rows"},
        {"lower-case version", QByteArray("v") + good.mid(1),
         "its first line is none of the versions of a configuration this program reads"},
        {"unknown version 1.12", QByteArray("Version 1.12") + good.mid(12),
         "its first line is none of the versions of a configuration this program reads"},
        {"DOS log", QByteArray("DOS-v2.10   \r\n1G1JC5444R7252367\r\n") + QByteArray(18, '\0'),
         "its first line is none of the versions of a configuration this program reads"},
        {"line end out of step", lfOnly, "a line of its header is not ended where the format ends it"},
        {"integer beyond 16 bits", overflow,
         "its configuration is damaged: it holds 65536 in the automatic scaling of the graphs, beyond any number "
         "stored there"},
        {"a text read over the fields after it", longText,
         "its configuration is damaged: a text in the units of the graphs holds unprintable characters"},
        {"a control character in a unit", controlInUnit,
         "its configuration is damaged: a text in the units of the graphs holds unprintable characters"},
        {"NUL in a sound's path", nulInPath,
         "its configuration is damaged: a text in the alarm sounds of the table rows holds unprintable characters"},
    };
    resetPageModel();
    tabnames[0] = QStringLiteral("on screen");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigRead r = parseConfigSection(c.file, QString());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.fault, QString::fromUtf8(c.fault));
    }
    EXPECT_EQ(tabnames[0], QStringLiteral("on screen"));  // parsing touches nothing

    // Index 10 is the DOS log row, so a row inserted before it means changing this number. Its
    // header can be read in full, 14 + 19 = 33 bytes, and yet is not accepted: complete and
    // accepted are separate answers.
    const ConfigHeader dos = parseConfigHeader(cases[10].file);
    EXPECT_TRUE(dos.complete);
    EXPECT_FALSE(dos.accepted);
    EXPECT_EQ(dos.version, kDosLogVersion);
    EXPECT_EQ(dos.end, 33);
}

// What users type and the control gives is read whatever its characters: the
// degree sign, every printable character of Windows-1252 at 0x80 to 0x9F
// (the euro sign, quotes, dashes, the trade mark sign), and in a sound's path
// any byte but NUL (a name on disk may hold a tab).
TEST_F(ConfigFormat, TextsOfEveryCharacterAUserCanGiveAreRead) {
    tabnames[0] = QStringLiteral("\u00B0F \u20AC \u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
                                 "\u2039\u0152\u017D ~");
    tabnames[1] = QStringLiteral("\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153"
                                 "\u017E\u0178");
    graphunits[0] = QStringLiteral("\u00B0C");
    gauge4limits[0][0] = QStringLiteral("-40.5");
    // A tab is allowed here, although a control character in a unit is refused: the two kinds of
    // text follow different rules.
    tablesounds[0][0][1] = QStringLiteral("/snd/alarm\tone.wav");
    const ConfigRead r = parseConfigSection(saveNow(), QString());
    ASSERT_TRUE(r.ok) << r.fault.toStdString();
    EXPECT_EQ(r.image.tabnames[0], tabnames[0]);
    EXPECT_EQ(r.image.tabnames[1], tabnames[1]);
    // The image keeps the sounds in one flat list, where index 1 is page 0, row 0, second sound.
    // Comparing the image directly checks the parser without applyConfigBody.
    EXPECT_EQ(r.image.tablesounds[1], tablesounds[0][0][1]);
}

// Of the bytes 0x80 to 0x9F, Windows-1252 prints all but five: those five
// stand for no character (they read as control characters) and no one types
// them, so a name, unit or limit that holds one was read out of step. A
// sound's path may hold any of them.
TEST_F(ConfigFormat, OnlyTheBytesWindows1252LeavesUndefinedAreRefusedInNames) {
    fillPageModel();
    graphunits[0] = QStringLiteral("u0");
    // Replaces the path with the degree sign by a plain one that occurs with this length only
    // here, so that indexOf below finds the right bytes.
    tablesounds[0][0][1] = QStringLiteral("s0.wav");
    const QByteArray good = saveNow(true, {QStringLiteral("ECU")});
    const int texts = kHeader + 3 + kIntRecords + kItemRecords + kGraphRecords;
    ASSERT_EQ(good.mid(texts, 3), QByteArray("\x02u0"));
    const qsizetype sound = good.indexOf(QByteArray("\x06s0.wav"));
    // indexOf gives -1 when nothing is found, which fails here before the offset is used to write
    // into the file.
    ASSERT_GT(sound, texts);
    const QByteArray undefined = bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D});
    for (int b = 0x80; b <= 0x9F; ++b) {
        SCOPED_TRACE(b);
        QByteArray unit = good;
        // Overwrites the "0" of "u0" in place. The length byte stays right, so a refusal can only
        // be due to the character itself.
        unit[texts + 2] = char(b);
        const ConfigRead r = parseConfigSection(unit, QString());
        if (undefined.contains(char(b))) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.fault, QStringLiteral("its configuration is damaged: a text in the units of the graphs "
                                              "holds unprintable characters"));
        } else {
            ASSERT_TRUE(r.ok) << r.fault.toStdString();
            EXPECT_EQ(r.image.graphunits[0], QStringLiteral("u") + QString::fromStdU16String(
                                                                       kxcommon::cp1252ToU16(std::string(1, char(b)))));
        }
        QByteArray path = good;
        // The same byte put into a sound's path must be read in all 32 cases, including the five
        // refused in a unit.
        path[sound + 2] = char(b);
        EXPECT_TRUE(parseConfigSection(path, QString()).ok);
    }
}

// ---------------------------------------------------------------- log headers

TEST_F(ConfigFormat, LogHeaderOfAKxlLogHasNoCatalogue) {
    // Two conditions must both hold: the first argument is 1 and the name ends in kxl, whatever
    // the case of its letters. An empty name keeps the catalogue.
    EXPECT_TRUE(writerOmitsSupported(1, QStringLiteral("/home/u/trip.kxl")));
    EXPECT_TRUE(writerOmitsSupported(1, QStringLiteral("TRIP.KXL")));
    EXPECT_TRUE(writerOmitsSupported(1, QStringLiteral("trip.KxL")));
    EXPECT_FALSE(writerOmitsSupported(1, QStringLiteral("trip.log")));
    EXPECT_FALSE(writerOmitsSupported(2, QStringLiteral("trip.kxl")));  // a configuration saved meanwhile
    EXPECT_FALSE(writerOmitsSupported(1, QString()));

    fillPageModel();
    const QByteArray config = saveNow(true);
    const QByteArray log = saveNow(false);
    EXPECT_EQ(config.size() - log.size(), kSupported);
    // 550 code fields: the section is the configuration less record 52.
    const int strings = kHeader + kIntRecords + kItemRecords + kGraphRecords;
    // Found from the end of the section, because the texts before it vary in length while the 1360
    // bytes after the catalogue and its own 2000 are fixed.
    const int supported = config.size() - kCodeRaw - kSupported;
    EXPECT_EQ(log.left(supported), config.left(supported));
    EXPECT_EQ(log.mid(supported), config.mid(supported + kSupported));
    EXPECT_EQ(be32(config, supported), 16842752u);
    EXPECT_GT(supported, strings);

    // Read back under the log's name it is whole and the catalogue stays as it was.
    resetPageModel();
    supportedarr[0][0] = QStringLiteral("connected vehicle");
    pidcnt = 3;
    // The name has to be passed along: it tells the parser to go from the texts straight to record
    // 53. Without it 2000 bytes of other data would be taken as the catalogue.
    const ConfigRead r = parseConfigSection(log + QByteArray(18, '\0'), QStringLiteral("C:/x/TRIP.kxl"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.end, log.size());
    applyConfigBody(r.image, fakeRecord);
    EXPECT_EQ(supportedarr[0][0], QStringLiteral("connected vehicle"));
    EXPECT_EQ(pidcnt, 3);
    // This cell is filled from a record behind the gap, so the right code, 4 * 1000 + 25 + 1,
    // shows that reading stayed in step.
    EXPECT_EQ(tableitems[4][25][0], QStringLiteral("4026"));
}

TEST(ConfigHeaderCheck, VinMatchAndVersions) {
    // The padding at the end of a stored VIN does not count in the comparison. The third argument,
    // when true, accepts a VIN that differs.
    EXPECT_TRUE(vinMatches(QStringLiteral("NOT DETECTED     "), QStringLiteral("NOT DETECTED"), false));
    EXPECT_FALSE(vinMatches(QStringLiteral("1G1JC5444R7252367"), QStringLiteral("1FTRX18W1XKA12345"), false));
    EXPECT_TRUE(vinMatches(QStringLiteral("1G1JC5444R7252367"), QStringLiteral("1FTRX18W1XKA12345"), true));
    // The result is one less than the bytes per integer, and 0 means the version is not read. The
    // match is exact, so neither a small "v" nor the shortened "1.1" passes.
    EXPECT_EQ(configIntWidthFor(QStringLiteral("Version 1.01")), 3);
    EXPECT_EQ(configIntWidthFor(QStringLiteral("Version 0.94")), 1);
    EXPECT_EQ(configIntWidthFor(QStringLiteral("Version 1.12")), 0);
    EXPECT_EQ(configIntWidthFor(QStringLiteral("version 1.11")), 0);
    EXPECT_EQ(configIntWidthFor(QStringLiteral("Version 1.1")), 0);
}

}  // namespace
