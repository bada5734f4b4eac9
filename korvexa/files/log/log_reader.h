// Opening a log for playback: the log's configuration section loads the pages,
// its entries fill the playback buffer logdata, the playback clock takes the
// log's average pass interval, the catalogue logpidarr is decoded through the
// control, and the pages lose every item the log does not hold.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_passes.h"
#include "korvexa/model/log_state.h"

namespace korvexa {

// What reading the entries found.
struct PlaybackRead {
    long entries = 0;        // entries read whole
    long recordCount = 1;    // 1 + end-of-pass entries (at most 99,999)
    long pidcnt = 0;         // columns that hold an item's code
    double startTime = 0;    // first entry time that does not round to 0 s
    double endTime = 0;      // time of the last entry whose time stamp was read
    bool tooLarge = false;   // reading stopped at the 99,999th record
    bool overlong = false;   // the passes hold more than 51 items; the rest were left out
    // The first whole pass, whose items are the columns: its record and the
    // log entry of its first item (1 and 1 unless passes cut before it ran
    // into it).
    long orderRecord = 1;
    long orderEntry = 1;
    // An entry no recording writes (logEntryFault, or one that leaves the
    // passes' order: PassReader), with its record and its place in the log
    // ("record 3 (log entry 9) has ..."): reading stopped there. Empty when
    // none.
    QString fault;
};

// The largest number the control takes as a code or a raw value (a signed
// 32-bit integer).
constexpr uint64_t kMaxConvertible = 2147483647;

// Raises 6 (overflow) for a number of the log at path that the control cannot
// take: the detail names the file, the record and the log entry (counted from
// 1) that hold it, what it is ("raw value", "item code") and, for a raw value,
// the item it belongs to.
[[noreturn]] void raiseUnconvertible(const QString& path, long record, long entry, uint64_t value,
                                     const QString& what, const uint64_t* code = nullptr);

// Reads the entries from pos on into a playback buffer, logdata unless told
// (made records 0 and 1 first), one record a pass: the columns are the items
// of a whole pass in their order (findPassOrder, with the orders of the pages
// the log's header holds: pagePassOrders), and every pass follows them
// (one cut short, its first ones), its values placed by their position. A
// pass cut without an end of pass (the live loop halted in it) is a record of
// its own: the next pass begins where the first item comes again
// (PassReader). A cut last entry is dropped. Of passes of more than 51
// entries the first 51 are kept (read.overlong tells). An entry that no
// recording writes ends the reading (read.fault tells): among them an item
// that leaves the order or runs past its items (an end of pass damaged into
// an item's code other than the first).
void readPlaybackEntries(const QByteArray& bytes, qsizetype pos, PlaybackRead& read, LogData& into = logdata,
                         const PageOrders& pages = {});

// The playback clock's interval in milliseconds: the time from start to end
// (over midnight when the end is the earlier time of day) / records, rounded
// half to even and held to 10 ms - 60 s; 150 when the start time is 0.
int playbackInterval(const PlaybackRead& read);

// The most bytes of a log that playback can use: the longest header, then
// 99,999 records of 51 items and their end-of-pass entries.
qsizetype playableLogSize();

// A log read whole, its header parsed and its entries in a playback buffer
// of its own; nothing of it applied yet. Of a file longer than
// playableLogSize() only that much is read.
struct LogImage {
    QByteArray bytes;
    LogHeader header;
    bool tooLarge = false;  // the file holds more than was read
    PlaybackRead read;
    LogData data;
};

// Reads the log at path and checks it as the opening does: its header (the
// VIN against the one shown, unless playback; a header read out of step is
// refused, parseLogHeader), then its entries, which must hold one whole entry
// at least and none that a recording does not write (logEntryFault), and
// whose catalogue columns (each code and its first raw value) must be signed
// 32-bit numbers. None when the file cannot be read ("84 - "; only a regular
// file is read), its header is refused ("Invalid configuration file" with the
// file and the reason), it holds no entry ("Log file is empty, it will be
// closed." with the file and the reason), an entry is damaged ("84 - 321
// Invalid file format") or a value is out of range ("84 - 6 Overflow"), each
// with the file, the record, the entry and what it holds; the message shown,
// nothing else changes.
std::optional<LogImage> readCheckedLog(const QString& path, bool playback);

// OpenFile: opens FILE for playback ("84 - " on a run-time error). The log is
// read and checked whole first: one that cannot be read or is refused,
// whatever the reason, leaves the playback as it was (the log open, its name,
// counts and buffer, the pages).
void OpenFile(const QString& FILE);
// The same for a log already read and checked by readCheckedLog; its buffer
// becomes the playback buffer.
void OpenFile(const QString& FILE, LogImage& log);

// Removes from the table, gauge and graph pages every item whose code is not
// in logpidarr rows 0 to pidcnt - 1.
void prunePagesToLog();

}  // namespace korvexa
