/*
 * Counts each address's replies against the writings of recent requests, and holds the one
 * connection object that carries those counts. wrote records a try, askedLast turns it into the
 * request asked last, and countReply and lateToLastAsked add to the same tallies.
 */
#include "quorin/link/connection.h"

#include <cstring>

#include "quorin/link/reply_match.h"

namespace quorin::link {

namespace {

bool same(const FrameBytes& a, const uint8_t* b) { return std::memcmp(a.data(), b, kFrameSize) == 0; }

}  // namespace

void RecentRequests::wrote(const uint8_t* f) {
    const bool latest = !written_.empty() && same(written_.back().frame, f);
    if (!latest) {
        // The oldest goes, never the request asked last.
        if (written_.size() == kKept) {
            // Erasing shifts later entries down, so last_ follows: at 3, entry 0 goes and last_
            // becomes 2; at 0, entry 1 goes and last_ stays.
            const size_t oldest = last_ == 0 ? 1 : 0;
            written_.erase(written_.begin() + long(oldest));
            if (last_ > int(oldest)) --last_;
        }
        written_.emplace_back();
        std::memcpy(written_.back().frame.data(), f, kFrameSize);
    }
    // Written again after it was asked last: its writings go on counting.
    if (last_ >= 0 && same(written_[size_t(last_)].frame, f)) {
        ++written_[size_t(last_)].writes;
        return;
    }
    Written& w = written_.back();
    // Only a repeat of the frame still being tried keeps its counts; otherwise they restart.
    if (!(latest && tried_)) {
        w.writes = 0;
        w.heard.fill(0);
    }
    ++w.writes;
    tried_ = true;
}

void RecentRequests::askedLast(const uint8_t* f) {
    askedOnPort_ = true;
    if (tried_ && same(written_.back().frame, f)) {
        last_ = int(written_.size()) - 1;
    } else if (last_ < 0 || !same(written_[size_t(last_)].frame, f)) {
        // Asked last without a writing of its own here: once written.
        written_.emplace_back();
        std::memcpy(written_.back().frame.data(), f, kFrameSize);
        written_.back().writes = 1;
        last_ = int(written_.size()) - 1;
    }
    tried_ = false;
}

void RecentRequests::countReply(const uint8_t* request, uint8_t m) {
    if (last_ >= 0 && same(written_[size_t(last_)].frame, request)) ++written_[size_t(last_)].heard[m];
    else if (tried_ && same(written_.back().frame, request)) ++written_.back().heard[m];
}

bool RecentRequests::lateToLastAsked(uint8_t m) {
    if (last_ < 0) return true;
    Written& w = written_[size_t(last_)];
    // Counts before comparing, so each call uses up a reply: with 2 writings and 1 heard, this one
    // makes 2 and passes, the next makes 3 and does not.
    return ++w.heard[m] <= w.writes;
}

bool RecentRequests::repliesToAny(const uint8_t* f) const {
    for (const Written& w : written_)
        if (replyTo(w.frame.data(), f)) return true;
    return false;
}

const uint8_t* RecentRequests::lastAsked() const {
    static constexpr FrameBytes kNone{};
    // A pointer into written_ holds only until wrote or askedLast changes the vector.
    return last_ >= 0 ? written_[size_t(last_)].frame.data() : kNone.data();
}

void Connection::forget() {
    modules.forget();
    reading = {};
    othersAnswers = {};
}

namespace {
Connection& theConnection() {
    static Connection c;
    return c;
}
}  // namespace

Connection& connection() { return theConnection(); }

void resetConnection() {
    Connection& c = theConnection();
    // The exchanges open stay open.
    const CarModules kept = c.modules;
    // Assigned in place, so references from connection() stay valid, while the old services part
    // is destroyed.
    c = Connection{};
    c.modules = kept;
    c.modules.forget();
}

}  // namespace quorin::link
