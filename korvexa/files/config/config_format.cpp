/*
 * Converts a configuration section between its stored bytes and the model's global arrays, with
 * ConfigImage as the flat copy in between. Loading goes through parseConfigSection, which calls
 * parseConfigHeader first, and then applyConfigBody; saving goes through captureConfig and then
 * encodeConfigSection. The order of the body's records stands in one place, visitBody, and the
 * reader, the writer, the size counter and the code collector are all visitors of it, so both
 * directions follow one layout. parseConfigSection leaves the model alone and reports through ok
 * and fault, while applyConfigBody checks nothing, so ok has to be tested between the two.
 */
#include "korvexa/files/config/config_format.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/cp1252.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

const QString kHeaderCutFault = QStringLiteral("it ends inside its header lines");
const QString kConfigVersion = QStringLiteral("Version 1.11");
// Padded with three spaces to 12 characters, the length parseConfigHeader reads as the version
// text. configIntWidthFor does not list it, so a file that starts with it is not accepted as a
// configuration.
const QString kDosLogVersion = QStringLiteral("DOS-v2.10   ");
const QString kInvalidConfigMessage = QStringLiteral("Invalid configuration file");

namespace {

// Shifts a signed 16-bit value into 0 to 65535 before it is stored, so no sign has to be kept:
// -32768 is stored as 0 and 32767 as 65535.
constexpr int32_t kIntOffset = 32768;

// The size is passed along explicitly, so a NUL byte inside the field does not end the text early.
QString fromCp1252(const QByteArray& bytes) {
    const std::u16string s = kxcommon::cp1252ToU16(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

QByteArray toCp1252(const QString& text) {
    const std::string s = kxcommon::u16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    return QByteArray(s.data(), qsizetype(s.size()));
}

// What a text field holds: a name, unit or limit that a user typed or the
// control gave (no control characters), or the path of a sound file (any
// byte but NUL).
enum class Text { Name, Path };

// Calls the visitor for every record of the body, in file order, with the
// record's name in words.
template <class Image, class V>
void visitBody(Image& m, V& v) {
    // The order and counts below are the file format for reading and writing alike. The body holds
    // no tags or record lengths, so a record moved, added or resized here puts every field after
    // it out of step in files already written.
    v.ints(m.graphauto, 20, "the automatic scaling of the graphs");
    v.ints(m.reserved5, 5, "the reserved record");
    v.ints(m.GaugesPerPage, 5, "the gauge counts of the gauge pages");
    v.ints(m.gauge4itemrow, 20, "the item rows of the four-gauge slots");
    v.ints(m.gauge8itemrow, 40, "the item rows of the eight-gauge slots");
    // Ten grids of 13 rows, stored grid after grid: row 4 of grid 3 is element 3 * 13 + 4 = 43.
    v.ints(m.griditemrow, 10 * 13, "the item rows of the table grids");
    v.ints(m.tablerowused, 26, "the table rows in use");
    v.ints(m.graphminmax, 40, "the minimums and maximums of the graphs");
    v.ints(m.gauge4savetype, 20, "the hidden gauge kinds of the four-gauge slots");
    v.ints(m.gauge8savetype, 40, "the hidden gauge kinds of the eight-gauge slots");
    v.ints(m.gauge4engmet, 20, "the units of the four-gauge slots");
    v.ints(m.gauge8engmet, 40, "the units of the eight-gauge slots");
    v.ints(m.tableengmet, 5 * 26, "the units of the table rows");
    v.ints(m.gauge4type, 20, "the gauge kinds of the four-gauge slots");
    v.ints(m.gauge8type, 40, "the gauge kinds of the eight-gauge slots");
    // The body does not say whether this group is there, so hasSpeeds must be set before the
    // visit: parseConfigSection derives it from the version, encodeConfigSection always sets it.
    if (m.hasSpeeds) {
        v.ints(m.gauge4speed, 20, "the update speeds of the four-gauge slots");
        v.ints(m.gauge8speed, 40, "the update speeds of the eight-gauge slots");
        v.ints(m.tablespeed, 5 * 2 * 13, "the update speeds of the table rows");
    }
    v.codes(m.gauge4cells, 20, "the readouts of the four-gauge slots");
    v.codes(m.gauge8cells, 40, "the readouts of the eight-gauge slots");
    v.codes(m.tablecells, 5 * 26, "the cells of the table rows");
    v.codes(m.graphitems, 5 * 4, "the items of the graphs");
    v.strings(m.graphunits, 20, "the units of the graphs", Text::Name);
    v.strings(m.tabnames, 15, "the page names", Text::Name);
    // Limits and sounds come in pairs, two for each slot or row, hence 20 * 2, 40 * 2 and, for the
    // tables, 5 * 26 * 2 = 260 texts.
    v.strings(m.gauge4limits, 40, "the alarm limits of the four-gauge slots", Text::Name);
    v.strings(m.gauge8limits, 80, "the alarm limits of the eight-gauge slots", Text::Name);
    v.strings(m.gauge4sounds, 40, "the alarm sounds of the four-gauge slots", Text::Path);
    v.strings(m.gauge8sounds, 80, "the alarm sounds of the eight-gauge slots", Text::Path);
    v.strings(m.tablelimits, 260, "the alarm limits of the table rows", Text::Name);
    v.strings(m.tablesounds, 260, "the alarm sounds of the table rows", Text::Path);
    // Stands in the middle of the body and takes 500 * 4 = 2000 bytes. With the wrong flag the
    // records after it are read 2000 bytes off.
    if (m.hasSupported) v.codes(m.supportedarr, 500, "the supported parameters");
    v.codes(m.gauge4items, 20, "the items of the four-gauge slots");
    v.codes(m.gauge8items, 40, "the items of the eight-gauge slots");
    v.codes(m.gauge4last, 20, "the last values of the four-gauge slots");
    v.codes(m.tableitems, 5 * 26, "the items of the table rows");
    v.codes(m.tablelast, 5 * 26, "the last values of the table rows");
}

// A name, unit or limit as the writer stores it: a control character (a tab
// pasted into a page name) becomes "?", as a character the code page lacks
// does, since the reader refuses a name that holds one.
QString withoutControls(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return out;
}

// Appends each record to out with the high byte first. Integers always take four bytes here, which
// fits the version encodeConfigSection writes; a two-byte form exists only for reading.
struct Writer {
    QByteArray& out;
    void ints(const int32_t* a, int n, const char*) {
        for (int i = 0; i < n; ++i) {
            // 5 becomes 32773 and is stored as 00 00 80 05; -1 becomes 32767, stored as 00 00 7F
            // FF. Values must already lie in the 16-bit range, as integerField leaves them, or
            // Reader refuses the file later.
            const uint32_t m = uint32_t(a[i] + kIntOffset);
            for (int k = 3; k >= 0; --k) out.append(char((m >> (8 * k)) & 0xFF));
        }
    }
    void codes(const uint32_t* a, int n, const char*) {
        for (int i = 0; i < n; ++i)
            for (int k = 3; k >= 0; --k) out.append(char((a[i] >> (8 * k)) & 0xFF));
    }
    void strings(const QString* a, int n, const char*, Text kind) {
        for (int i = 0; i < n; ++i) {
            // The length goes into a single byte, so the converted text is cut to 255 bytes before
            // its size is taken. Control characters are replaced before the conversion, so the cut
            // applies to the final bytes.
            const QByteArray b = toCp1252(kind == Text::Name ? withoutControls(a[i]) : a[i]).left(255);
            out.append(char(uint8_t(b.size())));
            out.append(b);
        }
    }
};

// Whether a text field's bytes could have been written: no control
// character of the code page in a name, unit or limit (nobody types one, the
// control gives none), no NUL in a path. Besides bytes below 0x20 and 0x7F,
// the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for no character and read as control characters; the other
// bytes 0x80 to 0x9F are printable there (the euro sign, quotes, dashes). A
// text read out of step takes in the length bytes of the fields after it,
// most of them small.
bool writable(const char* bytes, int len, Text kind) {
    const std::string_view text(bytes, size_t(len));
    if (kind == Text::Path) return text.find('\0') == std::string_view::npos;
    for (const char16_t c : kxcommon::cp1252ToU16(text))
        if (QChar(c).category() == QChar::Other_Control) return false;
    return true;
}

// Fills an image from the bytes at pos. visitBody has no early exit, so after a fault the
// remaining records are still visited, but take then refuses each of them and nothing more is
// stored.
struct Reader {
    const QByteArray& in;
    qsizetype pos;
    // Width of the integer records only, 4 or 2 bytes; codes take four bytes in every version.
    int intBytes;
    bool ok = true;
    QString fault;

    // Keeps the first fault, the one nearest to the cause. The result is false in every case, so a
    // caller can return it directly.
    bool fail(const QString& why) {
        if (ok) fault = why;
        ok = false;
        return false;
    }
    // Checks that n bytes are left without moving pos. The subtraction keeps the test free of
    // overflow, and the name of the record goes into the message.
    bool take(qsizetype n, const char* what) {
        if (!ok) return false;
        if (in.size() - pos < n)
            return fail(QStringLiteral("it ends inside its configuration, in %1").arg(QLatin1String(what)));
        return true;
    }
    // Does no bounds check of its own: take must have granted the same number of bytes just
    // before.
    uint32_t number(int bytes) {
        uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | uint8_t(in[pos++]);
        return v;
    }
    void ints(int32_t* a, int n, const char* what) {
        for (int i = 0; i < n; ++i) {
            if (!take(intBytes, what)) return;
            // Worked out in 64 bits, since four stored bytes can reach 4294967295, beyond an
            // int32_t. The two-byte form ends at 65535 - 32768 = 32767, so the range check below
            // can only fail for four-byte integers.
            const int64_t v = int64_t(number(intBytes)) - kIntOffset;
            // A value beyond a 16-bit integer was never written by a sound writer:
            // the section is out of step.
            if (v > 32767) {
                fail(QStringLiteral("its configuration is damaged: it holds %1 in %2, beyond any number stored there")
                         .arg(v)
                         .arg(QLatin1String(what)));
                return;
            }
            a[i] = int32_t(v);
        }
    }
    void codes(uint32_t* a, int n, const char* what) {
        for (int i = 0; i < n; ++i) {
            if (!take(4, what)) return;
            a[i] = number(4);
        }
    }
    void strings(QString* a, int n, const char* what, Text kind) {
        for (int i = 0; i < n; ++i) {
            if (!take(1, what)) return;
            const int len = uint8_t(in[pos]);
            // pos still stands on the length byte, so that byte is counted again along with the
            // text. A length of 0 passes and gives an empty text.
            if (!take(1 + len, what)) return;
            if (!writable(in.constData() + pos + 1, len, kind)) {
                fail(QStringLiteral("its configuration is damaged: a text in %1 holds unprintable characters")
                         .arg(QLatin1String(what)));
                return;
            }
            a[i] = fromCp1252(in.mid(pos + 1, len));
            pos += 1 + len;
        }
    }
};

// Counts the bytes of a body whose every field takes its most room.
struct LongestBody {
    // Starts with the bytes of the header when maxConfigSectionSize builds it; the visit then adds
    // the body. The arrays are not read, only their counts matter.
    qsizetype bytes = 0;
    void ints(const int32_t*, int n, const char*) { bytes += qsizetype(n) * 4; }
    void codes(const uint32_t*, int n, const char*) { bytes += qsizetype(n) * 4; }
    void strings(const QString*, int n, const char*, Text) { bytes += qsizetype(n) * (1 + 255); }
};

// Gathers every item code a section holds, record 52 only when present.
struct ItemCodes {
    // In visiting order and with duplicates, since one item can sit in a gauge, a table and the
    // catalogue at once; itemCodes sorts them out. Code 0 marks an empty place and is left out.
    std::vector<uint32_t> found;
    void ints(const int32_t*, int, const char*) {}
    void codes(const uint32_t* a, int n, const char*) {
        for (int i = 0; i < n; ++i)
            if (a[i] != 0) found.push_back(a[i]);
    }
    void strings(const QString*, int, const char*, Text) {}
};

// Reads n characters and a CR LF line end at pos; false when cut or out of
// step, *fault saying which.
bool headerLine(const QByteArray& bytes, qsizetype& pos, qsizetype n, QString* text, QString* fault) {
    // Even when the line is cut, text receives the characters that are there, so the caller can
    // still judge a version that lacks its line end.
    const qsizetype avail = std::max<qsizetype>(0, std::min(n, bytes.size() - pos));
    if (text) *text = fromCp1252(bytes.mid(pos, avail));
    // Asks for the text and both line-end bytes together, which keeps the two index reads below
    // inside the array.
    if (bytes.size() - pos < n + 2) {
        *fault = kHeaderCutFault;
        return false;
    }
    pos += n;
    if (bytes[pos] != '\r' || bytes[pos + 1] != '\n') {
        *fault = QStringLiteral("a line of its header is not ended where the format ends it");
        return false;
    }
    pos += 2;
    return true;
}

// Brings a model value into the range the file can hold: rounds down, so -2.5 becomes -3, limits
// to 16 bits, and turns NaN into 0, because converting NaN to an integer is undefined.
int32_t integerField(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f < -32768.0) return -32768;
    if (f > 32767.0) return 32767;
    return int32_t(f);
}

// The item code in a cell's text, or 0, the mark of an empty place, when the number is negative or
// beyond 32 bits. The negated comparison also catches NaN.
uint32_t codeField(const QString& text) {
    const double v = std::floor(kx::val(text));
    if (!(v >= 0.0) || v > 4294967295.0) return 0;
    return uint32_t(v);
}

// Keeps a text within what the one length byte of a stored field can express.
QString cut255(const QString& text) { return text.left(255); }


}  // namespace

// The result is one less than the bytes of a stored integer: 3 stands for four bytes, 1 for two,
// and 0 for a version that is not read. The match is exact, including case and spaces.
int16_t configIntWidthFor(const QString& version) {
    static const QString four[] = {QStringLiteral("Version 1.11"), QStringLiteral("Version 1.10"),
                                   QStringLiteral("Version 1.03"), QStringLiteral("Version 1.02"),
                                   QStringLiteral("Version 1.01")};
    static const QString two[] = {QStringLiteral("Version 1.00"), QStringLiteral("Version 0.94"),
                                  QStringLiteral("Version 0.93")};
    for (const QString& v : four)
        if (version == v) return 3;
    for (const QString& v : two)
        if (version == v) return 1;
    return 0;
}

// An upper bound for a whole section, worked out once. The header gives 14 + 19 + 3 + 257 = 293
// bytes, the 1836 numbers 7344 and the 795 texts 203520, together 211157. It follows visitBody, so
// a new record there raises it without a change here.
qsizetype maxConfigSectionSize() {
    static const qsizetype size = [] {
        // Version and VIN lines, the module-information length line and a
        // module-information line of 255 characters, each with its CR LF.
        LongestBody body{(12 + 2) + (17 + 2) + (1 + 2) + (255 + 2)};
        const ConfigImage image;  // with the update speeds and record 52
        visitBody(image, body);
        return body.bytes;
    }();
    return size;
}

// Compares the last three characters in any case and asks for no dot: "run.kxl" and "runkxl" both
// count.
bool namedLikeKxl(const QString& name) { return name.right(3).toUpper() == QStringLiteral("KXL"); }

// Both conditions must hold: the file number is 1 and the log's name ends in KXL.
// parseConfigSection goes by the name alone, since the section does not record the choice.
bool writerOmitsSupported(double fileNum, const QString& logFile) {
    return fileNum == 1.0 && namedLikeKxl(logFile);
}

ConfigHeader parseConfigHeader(const QByteArray& bytes) {
    ConfigHeader h;
    qsizetype pos = 0;
    const bool versionLine = headerLine(bytes, pos, 12, &h.version, &h.fault);
    // Judged before the line end is checked, so a file cut right after a known version is reported
    // as cut and not as an unknown version.
    h.intWidth = configIntWidthFor(h.version);
    h.accepted = h.intWidth != 0;
    if (!versionLine) return h;
    if (!headerLine(bytes, pos, 17, &h.vin, &h.fault)) return h;
    if (h.version == QStringLiteral("Version 1.10") || h.version == QStringLiteral("Version 1.11")) {
        h.hasModuleInfo = true;
        // The length line is read by count: its one character may itself be CR or LF.
        if (bytes.size() - pos < 1) {
            h.fault = kHeaderCutFault;
            return h;
        }
        const int n = uint8_t(bytes[pos]);
        ++pos;
        // Zero characters are asked for, so this only checks and passes the CR LF behind the
        // length byte.
        if (!headerLine(bytes, pos, 0, nullptr, &h.fault)) return h;
        if (!headerLine(bytes, pos, n, &h.moduleInfo, &h.fault)) return h;
    }
    h.complete = true;
    h.end = pos;
    return h;
}

// Reads header and body into an image. On a fault the image may be partly filled, with the records
// before the damage, and must not be applied. The name in source matters: it decides whether the
// catalogue is expected.
ConfigRead parseConfigSection(const QByteArray& bytes, const QString& source) {
    ConfigRead r;
    r.header = parseConfigHeader(bytes);
    // Stays at the end of the header unless the whole body is read; only then does it move behind
    // the body.
    r.end = r.header.end;
    if (bytes.isEmpty()) {
        r.fault = QStringLiteral("it is empty");
        return r;
    }
    if (!r.header.accepted) {
        r.fault = QStringLiteral("its first line is none of the versions of a configuration this program reads");
        return r;
    }
    if (!r.header.complete) {
        r.fault = r.header.fault;
        return r;
    }
    const bool wide = r.header.intWidth == 3;
    r.image.hasSpeeds = wide;
    // The two-byte versions hold the catalogue in any file; the four-byte ones leave it out when
    // the source is named like a KXL log.
    r.image.hasSupported = !wide || !namedLikeKxl(source);
    Reader reader{bytes, r.header.end, wide ? 4 : 2, true, {}};
    visitBody(r.image, reader);
    r.ok = reader.ok;
    r.fault = reader.fault;
    if (r.ok) r.end = reader.pos;
    return r;
}

std::vector<uint32_t> itemCodes(const ConfigImage& image) {
    ItemCodes v;
    visitBody(image, v);
    std::sort(v.found.begin(), v.found.end());
    v.found.erase(std::unique(v.found.begin(), v.found.end()), v.found.end());
    // found is a member of a local and not a local itself, so without the move the vector would be
    // copied.
    return std::move(v.found);
}

// Flattens the model's arrays into an image and brings each value into its storable range. Of the
// cells only column 0, the item code, is taken; names, values and units are looked up again when
// applyConfigBody loads the image. The presence flags are left to encodeConfigSection.
ConfigImage captureConfig() {
    ConfigImage m;
    for (int s = 0; s < 20; ++s) m.graphauto[s] = integerField(graphauto[s]);
    for (int i = 0; i < 5; ++i) m.reserved5[i] = integerField(reserved5[i]);
    for (int p = 0; p < 5; ++p) m.GaugesPerPage[p] = integerField(GaugesPerPage[p]);
    for (int s = 0; s < 20; ++s) {
        m.gauge4itemrow[s] = integerField(gauge4itemrow[s]);
        m.gauge4savetype[s] = integerField(gauge4savetype[s]);
        m.gauge4engmet[s] = integerField(gauge4engmet[s]);
        m.gauge4type[s] = integerField(gauge4type[s]);
        m.gauge4speed[s] = integerField(gauge4speed[s]);
        m.gauge4cells[s] = codeField(gauge4cells[s][0]);
        m.gauge4items[s] = codeField(gauge4items[s][0]);
        m.gauge4last[s] = codeField(gauge4last[s][0]);
        m.graphunits[s] = cut255(graphunits[s]);
        for (int b = 0; b < 2; ++b) {
            m.gauge4limits[s * 2 + b] = cut255(gauge4limits[s][b]);
            m.gauge4sounds[s * 2 + b] = cut255(gauge4sounds[s][b]);
        }
    }
    for (int s = 0; s < 40; ++s) {
        m.gauge8itemrow[s] = integerField(gauge8itemrow[s]);
        m.graphminmax[s] = integerField(graphminmax[s]);
        m.gauge8savetype[s] = integerField(gauge8savetype[s]);
        m.gauge8engmet[s] = integerField(gauge8engmet[s]);
        m.gauge8type[s] = integerField(gauge8type[s]);
        m.gauge8speed[s] = integerField(gauge8speed[s]);
        m.gauge8cells[s] = codeField(gauge8cells[s][0]);
        m.gauge8items[s] = codeField(gauge8items[s][0]);
        for (int b = 0; b < 2; ++b) {
            m.gauge8limits[s * 2 + b] = cut255(gauge8limits[s][b]);
            m.gauge8sounds[s * 2 + b] = cut255(gauge8sounds[s][b]);
        }
    }
    for (int g = 0; g < 10; ++g)
        for (int r = 0; r < 13; ++r) m.griditemrow[g * 13 + r] = integerField(griditemrow[g][r]);
    for (int r = 0; r < 26; ++r) m.tablerowused[r] = integerField(tablerowused[r]);
    for (int p = 0; p < 5; ++p) {
        for (int r = 0; r < 26; ++r) {
            // Page and row in one index: page 1, row 3 is 29, and its two limits are elements 58
            // and 59.
            const int i = p * 26 + r;
            m.tableengmet[i] = integerField(tableengmet[p][r]);
            m.tablecells[i] = codeField(tablecells[p][r][0]);
            m.tableitems[i] = codeField(tableitems[p][r][0]);
            m.tablelast[i] = codeField(tablelast[p][r][0]);
            for (int b = 0; b < 2; ++b) {
                m.tablelimits[i * 2 + b] = cut255(tablelimits[p][r][b]);
                m.tablesounds[i * 2 + b] = cut255(tablesounds[p][r][b]);
            }
        }
        for (int side = 0; side < 2; ++side)
            for (int r = 0; r < 13; ++r)
                m.tablespeed[(p * 2 + side) * 13 + r] = integerField(tablespeed[p][side][r]);
        for (int a = 0; a < 4; ++a) m.graphitems[p * 4 + a] = codeField(graphitems[p][a][0]);
    }
    for (int t = 0; t < 15; ++t) m.tabnames[t] = cut255(tabnames[t]);
    for (int r = 0; r < 500; ++r) m.supportedarr[r] = codeField(supportedarr[r][0]);
    return m;
}

// Exactly 17 characters, because parseConfigHeader reads this line by count: "VIN Not Detected"
// has 16 and gets one space.
QString vinLineText(const QString& caption) {
    return caption.left(17).leftJustified(17, QLatin1Char(' '));
}

// Always writes the newest version with the update speeds. withSupported leaves no mark in the
// bytes, so it must agree with what parseConfigSection will conclude from the name of the file.
QByteArray encodeConfigSection(const ConfigImage& image, const QString& vinCaption,
                               const QStringList& moduleList, bool withSupported) {
    QByteArray out;
    // With every text empty a section with the catalogue takes 8177 bytes and just fits; longer
    // texts make the array grow.
    out.reserve(8192);
    out.append(toCp1252(kConfigVersion)).append("\r\n");
    out.append(toCp1252(vinLineText(vinCaption))).append("\r\n");
    const QByteArray module = moduleList.isEmpty() ? QByteArray() : toCp1252(moduleList[0]).left(255);
    // A raw byte, not digits: a text of 13 characters writes 0x0D here, the same byte as CR. With
    // an empty module list the byte is 0 and the line after it is empty.
    out.append(char(uint8_t(module.size()))).append("\r\n");
    out.append(module).append("\r\n");

    // Works on a copy, so the caller's image keeps its own flags.
    ConfigImage body = image;
    body.hasSpeeds = true;
    body.hasSupported = withSupported;
    Writer w{out};
    visitBody(body, w);
    return out;
}

// Trimming both sides undoes the padding of vinLineText. In playback any VIN is accepted.
bool vinMatches(const QString& fileVin, const QString& vinCaption, bool playback) {
    return playback || kx::Trim(vinCaption) == kx::Trim(fileVin);
}

// Spreads a successfully read image over the model and fetches the texts for its codes through
// lookup. A place whose code is 0 is skipped and not cleared, so item arrays that still hold
// earlier entries must be emptied first.
void applyConfigBody(const ConfigImage& m, const RecordLookup& lookup) {
    // Shared by the helpers below: each call of record overwrites it, so its fields have to be
    // copied out before the next call.
    ParameterRecord rec;
    // The record for a non-empty code; an item the control cannot convert keeps
    // its code, with empty texts.
    auto record = [&](int32_t units, uint32_t code, int32_t raw) {
        std::optional<ParameterRecord> r;
        // Without a lookup, or when it finds nothing, the code itself is kept as decimal text: a
        // later captureConfig then saves the same item again.
        if (lookup) r = lookup(units, int32_t(code), raw);
        rec = r ? *r : ParameterRecord{QString::number(code), {}, {}, {}, {}, {}};
    };
    // Code, name, value and unit in the row's units.
    auto table = [&](QString* row, double units, uint32_t code) {
        if (code == 0) return;
        record(int32_t(units), code, 1);
        row[0] = rec.code;
        row[1] = rec.name;
        row[2] = rec.value;
        row[3] = rec.unit;
    };
    // Code and raw text, English.
    auto pidraw = [&](QString* row, uint32_t code) {
        if (code == 0) return;
        record(1, code, 1);
        row[0] = rec.code;
        row[1] = rec.raw;
    };

    // Integer records.
    for (int s = 0; s < 20; ++s) {
        // The integers go first because the table calls further down read the unit flags from the
        // live arrays; in another order the texts would come in the units of the previous
        // configuration.
        graphauto[s] = m.graphauto[s];
        gauge4itemrow[s] = m.gauge4itemrow[s];
        gauge4savetype[s] = m.gauge4savetype[s];
        gauge4engmet[s] = m.gauge4engmet[s];
        gauge4type[s] = m.gauge4type[s];
        // The two-byte versions store no speeds, so the speeds already in the model stay.
        if (m.hasSpeeds) gauge4speed[s] = m.gauge4speed[s];
    }
    for (int i = 0; i < 5; ++i) {
        reserved5[i] = m.reserved5[i];
        GaugesPerPage[i] = m.GaugesPerPage[i];
    }
    for (int s = 0; s < 40; ++s) {
        gauge8itemrow[s] = m.gauge8itemrow[s];
        graphminmax[s] = m.graphminmax[s];
        gauge8savetype[s] = m.gauge8savetype[s];
        gauge8engmet[s] = m.gauge8engmet[s];
        gauge8type[s] = m.gauge8type[s];
        if (m.hasSpeeds) gauge8speed[s] = m.gauge8speed[s];
    }
    for (int g = 0; g < 10; ++g)
        for (int r = 0; r < 13; ++r) griditemrow[g][r] = m.griditemrow[g * 13 + r];
    for (int r = 0; r < 26; ++r) tablerowused[r] = m.tablerowused[r];
    for (int p = 0; p < 5; ++p) {
        for (int r = 0; r < 26; ++r) tableengmet[p][r] = m.tableengmet[p * 26 + r];
        if (m.hasSpeeds)
            for (int side = 0; side < 2; ++side)
                for (int r = 0; r < 13; ++r) tablespeed[p][side][r] = m.tablespeed[(p * 2 + side) * 13 + r];
    }

    // Item codes with their texts, in the units just loaded.
    for (int s = 0; s < 20; ++s) table(gauge4cells[s], gauge4engmet[s], m.gauge4cells[s]);
    for (int s = 0; s < 40; ++s) table(gauge8cells[s], gauge8engmet[s], m.gauge8cells[s]);
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r) table(tablecells[p][r], tableengmet[p][r], m.tablecells[p * 26 + r]);

    // Graph items: the axis count and axis names of each page.
    QString englishUnit[20];
    for (double& c : graphcount) c = 0;
    for (int p = 0; p < 5; ++p) {
        pagebase = 4.0 * p;
        graphreadcount = 0;
        for (int a = 0; a < 4; ++a) {
            const uint32_t code = m.graphitems[p * 4 + a];
            if (code == 0) continue;
            record(1, code, 1);
            graphitems[p][a][0] = rec.code;
            graphitems[p][a][1] = rec.raw;
            // Counts the axes in use, not the highest one: items on axes 0 and 2 give 2. The items
            // keep their axis positions.
            graphreadcount += 1;
            graphnames[int(pagebase) + a] = rec.name;
            englishUnit[p * 4 + a] = rec.unit;
        }
        graphcount[p] = graphreadcount;
    }

    // Texts.
    for (int s = 0; s < 20; ++s) {
        graphunits[s] = m.graphunits[s];
        for (int b = 0; b < 2; ++b) {
            gauge4limits[s][b] = m.gauge4limits[s * 2 + b];
            gauge4sounds[s][b] = m.gauge4sounds[s * 2 + b];
        }
    }
    for (int t = 0; t < 15; ++t) tabnames[t] = m.tabnames[t];

    // A graph axis's units flag is not stored: it follows the stored unit
    // text, metric when the text is the item's metric unit and not its
    // English one, English otherwise (an axis without an item included), so
    // that the values plotted are in the units the axis's label names.
    for (int s = 0; s < 20; ++s) {
        // With an item whose units are "mph" and "km/h", a stored "km/h" gives 0.0 and a stored
        // "mph" stays at 1.0. A text that matches neither also stays English. graphunits must be
        // loaded by now, as it is compared here.
        graphengmet[s] = 1.0;
        const uint32_t code = m.graphitems[s];
        if (code == 0 || graphunits[s] == englishUnit[s]) continue;
        record(0, code, 1);
        if (graphunits[s] == rec.unit) graphengmet[s] = 0.0;
    }
    for (int s = 0; s < 40; ++s)
        for (int b = 0; b < 2; ++b) {
            gauge8limits[s][b] = m.gauge8limits[s * 2 + b];
            gauge8sounds[s][b] = m.gauge8sounds[s * 2 + b];
        }
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r)
            for (int b = 0; b < 2; ++b) {
                tablelimits[p][r][b] = m.tablelimits[(p * 26 + r) * 2 + b];
                tablesounds[p][r][b] = m.tablesounds[(p * 26 + r) * 2 + b];
            }

    // The supported-parameter catalogue.
    if (m.hasSupported) {
        // Reset only when the image holds a catalogue; otherwise the count and the rows of the
        // present one both remain.
        pidcnt = 0;
        for (int r = 0; r < 500; ++r) {
            const uint32_t code = m.supportedarr[r];
            if (code == 0) continue;
            // Counts the filled rows. Each code keeps its row number, so with gaps in the
            // catalogue pidcnt is smaller than the last row in use.
            pidcnt += 1;
            record(1, code, 0);
            const std::array<QString, 6> texts = rec.texts();
            for (int c = 0; c < 6; ++c) supportedarr[r][c] = texts[c];
        }
    }

    // Item codes with their raw texts.
    for (int s = 0; s < 20; ++s) pidraw(gauge4items[s], m.gauge4items[s]);
    for (int s = 0; s < 40; ++s) pidraw(gauge8items[s], m.gauge8items[s]);
    for (int s = 0; s < 20; ++s) pidraw(gauge4last[s], m.gauge4last[s]);
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r) pidraw(tableitems[p][r], m.tableitems[p * 26 + r]);
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r) pidraw(tablelast[p][r], m.tablelast[p * 26 + r]);
}

}  // namespace korvexa
