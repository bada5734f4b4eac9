// Log files: the log header (a configuration section, or the 33-byte header of
// a DOS log), then 18-byte entries, three unsigned big-endian fields: an 8-byte
// time stamp in hundredths of a second since local midnight, the 4-byte item
// code (a ParameterCode, 0 closing a pass) and a 6-byte raw value.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "korvexa/files/config/config_format.h"

namespace korvexa {

constexpr int kLogEntrySize = 18;
constexpr uint64_t kMaxLogRaw = 0xFFFFFFFFFFFFull;  // 48 bits
// The latest time stamp of a day: hundredths of a second since midnight run
// to 8,639,999, and a clock read in single precision in the last moments
// before midnight rounds up to a whole day.
constexpr uint64_t kMaxLogStamp = 8640000;

struct LogEntry {
    uint64_t stamp = 0;  // hundredths of a second since midnight
    uint32_t code = 0;   // 0: end of pass
    uint64_t raw = 0;
};

// The 18 bytes of an entry.
QByteArray encodeLogEntry(const LogEntry& e);

// The time stamp of a seconds-since-midnight clock reading: the seconds times
// 100 in single precision, the fraction of a hundredth dropped.
uint64_t logTimeStamp(float seconds);

// An item entry from a record's code and raw value texts. False, and nothing
// to write, when either is not a whole number within its field: an entry is
// never written in part. The raw text may be printed with decimals that are
// all zeros ("%f" of a whole raw value: "71.000000").
bool logItemEntry(uint64_t stamp, const QString& codeText, const QString& rawText, LogEntry& e);

// Reads the entry at pos. Answers the number of whole fields read (3 for a
// whole entry, which advances pos by 18); a cut entry leaves pos at the end of
// the bytes and fills only the fields it holds.
int readLogEntryAt(const QByteArray& bytes, qsizetype& pos, LogEntry& e);

// What no recording writes, in the fields read of an entry (fields as
// readLogEntryAt answers): a time stamp beyond a day, or an end of pass that
// holds a value (an item entry whose code was lost would move its value
// into another record). In words that follow the entry's place ("has the
// time stamp ..."); empty for an entry a recording may have written. Every
// reader of entries checks each entry it reads with this.
QString logEntryFault(const LogEntry& e, int fields);

// What no recording writes in a pass: every pass logs the items of one order
// (the first pass's, PassReader), or the first of them. An item entry
// holding code at place (counted from 1) of its pass, against an order of
// firstItems items whose item at that place has firstCode (not looked at past
// them), is out of that order or runs past those items. In words that follow
// the entry's place, as logEntryFault's; empty for an entry in its place.
QString passOrderFault(long place, uint32_t code, long firstItems, uint32_t firstCode);

// The log header. source is the name the log is read under (its own path):
// a name ending in KXL means no supported-parameter record in versions 1.01 on.
// The entries follow the configuration section directly, so a section read
// out of step is followed by no entries: its first pass (the entries up to
// and with its first end-of-pass entry) must hold an item entry, time stamps
// within a day, an end-of-pass entry with the value 0, and, when the section
// holds items, one of them at least. Otherwise the section is refused (ok
// false, its fault saying what was found).
struct LogHeader {
    ConfigRead section;    // for a DOS log: the header only, complete
    bool dos = false;      // "DOS-v2.10   ": no configuration body
    qsizetype entries = 0; // offset of the first entry (valid when dos or section.ok)
};
LogHeader parseLogHeader(const QByteArray& bytes, const QString& source);

}  // namespace korvexa
