/*
 * Defines the playback state and stores a log compactly: records 0 and 1 are full rows, while a
 * later record is a run of cells in one shared array, found by its start and length. A record must
 * exist through reset or grow before set can write it. Cells past the end of a run read as kNone
 * and take no room.
 */
#include "korvexa/model/log_state.h"

#include "platform/runtime/vberror.h"

namespace korvexa {

bool PlaybackMode = false;
PlayState playstate = PlayState::Stopped;
double graphrec = 0.0;

QString cfgsource;

LogData logdata;
QString logpidarr[51][7];
double logpidcnt = 0;
double currec = 0;
QString playfile;
bool skipopendialog = false;
bool switchdeclined = false;
LoggingLock logginglock;

void LogData::reset(long last) {
    for (auto& row : head_)
        for (uint64_t& c : row) c = kNone;
    // The room of a log read before goes back too.
    std::vector<uint64_t>().swap(cells_);
    std::vector<uint32_t>().swap(first_);
    std::vector<uint8_t>().swap(count_);
    // With the count at zero, grow sizes everything anew; for last = -1 it returns at once and the
    // buffer has no records.
    records_ = 0;
    grow(last);
}

void LogData::grow(long last) {
    if (last + 1 <= records_) return;
    records_ = last + 1;
    if (records_ > 2) {
        // Records added together share one start and hold no cells; set gives each its own place
        // at its first write.
        first_.resize(std::size_t(records_ - 2), uint32_t(cells_.size()));
        count_.resize(std::size_t(records_ - 2), 0);
    }
}

uint64_t LogData::value(long column, long record) const {
    kx::subscript(column, 0, kColumns - 1);
    kx::subscript(record, 0, records_ - 1);
    if (record < 2) return head_[record][column];
    const std::size_t r = std::size_t(record - 2);
    return column < count_[r] ? cells_[first_[r] + std::size_t(column)] : kNone;
}

const QString LogData::operator()(long column, long record) const {
    const uint64_t v = value(column, record);
    return v == kNone ? QString() : QString::number(v);
}

void LogData::set(long column, long record, uint64_t v) {
    kx::subscript(column, 0, kColumns - 1);
    kx::subscript(record, 0, records_ - 1);
    if (record < 2) {
        head_[record][column] = v;
        return;
    }
    const std::size_t r = std::size_t(record - 2);
    if (column >= count_[r]) {
        if (v == kNone) return;
        // A record is extended at the end of the array; one that is not the
        // last there moves to the end first (the reader only ever extends the
        // record of the pass it reads).
        if (first_[r] + count_[r] != cells_.size()) {
            const std::size_t from = first_[r];
            first_[r] = uint32_t(cells_.size());
            // The old cells stay behind in the array, so extending records out of turn costs room
            // until the next reset.
            for (std::size_t i = 0; i < count_[r]; ++i) cells_.push_back(cells_[from + i]);
        }
        // A run of 3 cells written at column 5 grows to 6, with columns 3 and 4 filled with kNone.
        cells_.resize(first_[r] + std::size_t(column) + 1, kNone);
        count_[r] = uint8_t(column + 1);
    }
    cells_[first_[r] + std::size_t(column)] = v;
}

void LogData::shrink() {
    cells_.shrink_to_fit();
    first_.shrink_to_fit();
    count_.shrink_to_fit();
}

std::size_t LogData::bytes() const {
    return sizeof *this + cells_.capacity() * sizeof(uint64_t) + first_.capacity() * sizeof(uint32_t) +
           count_.capacity();
}

}  // namespace korvexa
