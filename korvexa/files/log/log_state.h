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
// Set while the export reads a log's configuration section.
extern bool exporting;

// The playback buffer: 51 item columns by the log's records. Record 0 holds
// each column's ParameterCode ("" for a free column), every further record one
// pass of raw values ("" where the pass had none for the column). An index out
// of range is a run-time error (9).
class LogData {
public:
    static constexpr int kColumns = 51;
    // Empties the buffer and makes it records 0 to last.
    void reset(long last);
    // Grows it to records 0 to last, keeping the contents.
    void grow(long last);
    long records() const { return long(rows_.size()); }
    const QString& operator()(long column, long record) const;
    QString& operator()(long column, long record);

private:
    std::vector<std::vector<QString>> rows_;  // per record, columns as far as used
};
extern LogData logdata;

// Playback catalogue: per buffer column the ParameterRecord (columns 0 to 5)
// the control returned for the column's code and its record-1 raw value.
extern QString logpidarr[51][7];
extern double logpidcnt;   // catalogue rows decoded over every opening of the run
extern double currec;      // current playback record, counted from 1
extern QString playfile;   // the log opened for playback
extern bool exportreopen;  // the export re-opens the played log: only pruning runs

}  // namespace korvexa
