/*
 * Holds the shared playback state and a buffer whose records start without cells and widen only as
 * the non-const access reaches further columns.
 */
#include "korvexa/files/log/log_state.h"

#include "platform/runtime/vberror.h"

namespace korvexa {

bool PlaybackMode = false;
PlayState playstate = PlayState::Stopped;
double graphrec = 0.0;

QString cfgsource;
bool exporting = false;

LogData logdata;
QString logpidarr[51][7];
double logpidcnt = 0;
double currec = 0;
QString playfile;
bool exportreopen = false;

void LogData::reset(long last) {
    rows_.clear();
    grow(last);
}

void LogData::grow(long last) {
    // A smaller last changes nothing; grow(1) on an empty buffer makes two records.
    if (last + 1 > long(rows_.size())) rows_.resize(std::size_t(last + 1));
}

const QString& LogData::operator()(long column, long record) const {
    static const QString empty;
    kx::subscript(column, 0, kColumns - 1);
    const auto& row = rows_.at(kx::subscript(record, 0, long(rows_.size()) - 1));
    // A valid column beyond the stored cells reads as empty without widening the record.
    return std::size_t(column) < row.size() ? row[std::size_t(column)] : empty;
}

QString& LogData::operator()(long column, long record) {
    kx::subscript(column, 0, kColumns - 1);
    auto& row = rows_[kx::subscript(record, 0, long(rows_.size()) - 1)];
    // Reaching column 4 of an empty record makes cells 0 to 4; this can invalidate references to
    // that record's cells.
    if (std::size_t(column) >= row.size()) row.resize(std::size_t(column) + 1);
    return row[std::size_t(column)];
}

}  // namespace korvexa
