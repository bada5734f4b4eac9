// Playback state shared by the program.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace korvexa {

extern bool PlaybackMode;  // a log has been opened for playback
// What the playback clock does: Playing while it steps, ChosenInDialog after
// "Play Back Mode" in the lost-communication dialog, otherwise Stopped.
enum class PlayState { Stopped = 0, Playing = 1, ChosenInDialog = -1 };
extern PlayState playstate;
extern double graphrec;    // the playback record shown on the graph pages

// Name of the file whose configuration section is read next: a log's path, or
// "" for a configuration file.
extern QString cfgsource;

// The playback buffer: 51 item columns by the log's records. Record 0 holds
// each column's ParameterCode (none for a free column), every further record
// one pass of raw values (none where the pass had none for the column). Cells
// hold numbers (a code, or a raw value of at most 48 bits); their texts are
// made when they are read. An index out of range is a run-time error (9).
class LogData {
public:
    static constexpr int kColumns = 51;
    static constexpr uint64_t kNone = ~uint64_t(0);  // a cell that holds nothing

    LogData() { reset(-1); }
    // Empties the buffer and makes it records 0 to last.
    void reset(long last);
    // Grows it to records 0 to last, keeping the contents.
    void grow(long last);
    long records() const { return records_; }
    // The cell as text: its number in decimal, "" for none. The text is a
    // copy (const, so an assignment to it does not compile): write with set().
    const QString operator()(long column, long record) const;
    // The cell's number, kNone for none.
    uint64_t value(long column, long record) const;
    bool isEmpty(long column, long record) const { return value(column, record) == kNone; }
    // Sets a cell to a number (a code or a raw value) or to kNone.
    void set(long column, long record, uint64_t v);
    // Gives back the room held for growth (after a log has been read).
    void shrink();
    // The bytes the buffer holds.
    std::size_t bytes() const;

private:
    // Records 0 and 1 whole; every later record's cells, as far as its pass
    // reached, in one array: record r from first_[r - 2], count_[r - 2] cells.
    uint64_t head_[2][kColumns];
    std::vector<uint64_t> cells_;
    std::vector<uint32_t> first_;
    std::vector<uint8_t> count_;
    long records_ = 0;
};
extern LogData logdata;

// Playback catalogue: per buffer column the ParameterRecord (columns 0 to 5)
// the control returned for the column's code and its record-1 raw value.
extern QString logpidarr[51][7];
extern double logpidcnt;   // catalogue rows decoded over every opening of the run
extern double currec;      // current playback record, counted from 1
extern QString playfile;   // the log opened for playback

// The next Open Log File For Playback shows no file dialog: it opens the log
// recorded last (the bar's go-to-beginning button while connected).
extern bool skipopendialog;
// The realtime-to-playback switch did not take place: the question was
// answered No, or the log was refused.
extern bool switchdeclined;

// The logging lock of a recording (shell/logging_lock.cpp): whether it is on,
// the main tab of the page kind it locked (1 tables, 2 gauges, 3 graphs; 0
// none) and that kind's page, which the release enables again.
struct LoggingLock {
    bool on = false;
    int kind = 0;
    int page = 0;
};
extern LoggingLock logginglock;

}  // namespace korvexa
