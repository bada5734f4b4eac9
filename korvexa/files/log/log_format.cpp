#include "korvexa/files/log/log_format.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvexa {

namespace {

void putField(QByteArray& out, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A decimal text holding a whole number up to max.
bool wholeNumber(const QString& text, uint64_t max, uint64_t& v) {
    bool ok = false;
    const qulonglong n = text.trimmed().toULongLong(&ok);
    if (!ok || n > max) return false;
    v = n;
    return true;
}

// A raw value's text: a whole number up to max, also as "%f" prints one
// ("71.000000": digits, a point and zeros). A fraction other than zeros is
// no raw value an entry can hold.
bool wholeRaw(const QString& text, uint64_t max, uint64_t& v) {
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0) return wholeNumber(t, max, v);
    if (point == 0) return false;
    for (qsizetype i = point + 1; i < t.size(); ++i)
        if (t[i] != QLatin1Char('0')) return false;
    for (qsizetype i = 0; i < point; ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return false;
    return wholeNumber(t.left(point), max, v);
}

// Why the entries from pos on cannot follow the section: its first pass
// holds what no recording writes. Empty when they can.
QString firstPassFault(const QByteArray& bytes, qsizetype pos, const ConfigImage& image) {
    const std::vector<uint32_t> items = itemCodes(image);
    bool logsAnItem = items.empty();
    bool logsAny = false;
    const QString lead = QStringLiteral("its log entries do not follow its configuration: ");
    for (long entry = 1; pos < bytes.size(); ++entry) {
        LogEntry e;
        const int fields = readLogEntryAt(bytes, pos, e);
        const QString fault = logEntryFault(e, fields);
        if (!fault.isEmpty()) return lead + QStringLiteral("entry %1 ").arg(entry) + fault;
        if (fields < 3) break;
        if (e.code == 0) {
            // A recording logs every item of its page in every pass: no pass
            // of a log is empty, and zeros read as entries (empty records of
            // the section) look like one.
            if (!logsAny) return lead + QStringLiteral("entry %1 ends a pass that logged no item").arg(entry);
            break;
        }
        logsAny = true;
        if (!logsAnItem) logsAnItem = std::binary_search(items.begin(), items.end(), e.code);
    }
    if (logsAny && !logsAnItem) return lead + QStringLiteral("its first pass logs none of its items");
    return {};
}

}  // namespace

QByteArray encodeLogEntry(const LogEntry& e) {
    QByteArray out;
    out.reserve(kLogEntrySize);
    putField(out, e.stamp, 8);
    putField(out, e.code, 4);
    putField(out, e.raw & kMaxLogRaw, 6);
    return out;
}

uint64_t logTimeStamp(float seconds) {
    const float hundredths = seconds * 100.0f;
    if (!(hundredths > 0.0f)) return 0;
    return uint64_t(std::floor(hundredths));
}

bool logItemEntry(uint64_t stamp, const QString& codeText, const QString& rawText, LogEntry& e) {
    uint64_t code = 0, raw = 0;
    if (!wholeNumber(codeText, 0xFFFFFFFFull, code) || !wholeRaw(rawText, kMaxLogRaw, raw))
        return false;
    e = LogEntry{stamp, uint32_t(code), raw};
    return true;
}

int readLogEntryAt(const QByteArray& bytes, qsizetype& pos, LogEntry& e) {
    static constexpr int widths[3] = {8, 4, 6};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int f = 0; f < 3; ++f) {
        const int n = widths[f];
        if (bytes.size() - pos < n) {
            pos = bytes.size();
            return f;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | p[pos + i];
        pos += n;
        if (f == 0) e.stamp = v;
        else if (f == 1) e.code = uint32_t(v);
        else e.raw = v;
    }
    return 3;
}

QString logEntryFault(const LogEntry& e, int fields) {
    if (fields >= 1 && e.stamp > kMaxLogStamp)
        return QStringLiteral("has the time stamp %1, beyond the hundredths of a second in a day").arg(e.stamp);
    if (fields >= 3 && e.code == 0 && e.raw != 0)
        return QStringLiteral("ends a pass but holds the value %1").arg(e.raw);
    return {};
}

QString passOrderFault(long place, uint32_t code, long firstItems, uint32_t firstCode) {
    if (place <= firstItems && code == firstCode) return {};
    const QString lead = QStringLiteral("holds the item code %1 as item %2 of its pass, ").arg(code).arg(place);
    if (place > firstItems)
        return lead + QStringLiteral("past the %1 %2 of the first pass")
                          .arg(firstItems)
                          .arg(firstItems == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    return lead + QStringLiteral("where the first pass has the item code %1").arg(firstCode);
}

LogHeader parseLogHeader(const QByteArray& bytes, const QString& source) {
    LogHeader h;
    // A DOS log: version line, VIN, each followed by two line-end bytes that
    // are not examined, then the entries.
    if (bytes.size() >= 12 && bytes.left(12) == kDosLogVersion.toLatin1()) {
        h.section.header.version = kDosLogVersion;
        h.section.header.vin = QString::fromLatin1(bytes.mid(14, 17));
        if (bytes.size() >= 33) {
            h.dos = true;
            h.section.header.complete = true;
            h.section.header.end = 33;
            h.section.end = 33;
            h.entries = 33;
        } else {
            h.section.fault = kHeaderCutFault;
        }
        return h;
    }
    h.section = parseConfigSection(bytes, source);
    h.entries = h.section.end;
    if (h.section.ok) {
        h.section.fault = firstPassFault(bytes, h.entries, h.section.image);
        h.section.ok = h.section.fault.isEmpty();
    }
    return h;
}

}  // namespace korvexa
