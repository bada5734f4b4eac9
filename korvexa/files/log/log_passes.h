// The passes of a log's entries, as playback and the export read them alike.
//
// A recording logs the items of its page in one order, pass after pass, and
// closes each pass with an end-of-pass entry. A pass the live loop leaves
// before its end holds only its first items: one left for a loss or the stop
// is closed after them; one left because the loop was halted (Add Item and
// Configure Item halt it) is not, and when the loop runs again the next pass
// begins at the first item right after it. So every pass is the first n
// items of one order (n at least 1), and the first item met again where the
// pass cannot go on begins the next pass.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "korvexa/files/log/log_format.h"

namespace korvexa {

// The items of a whole pass, in their order, and where the first whole pass
// stands in the log: its record and the log entry of its first item, both
// counted from 1.
struct PassOrder {
    std::vector<uint32_t> codes;
    long record = 1;
    long entry = 1;
};

// The item orders of the pages as a log header holds them, the page
// arrangement when recording began: per table page its rows, per gauge page
// the slots of the layout it shows, per graph page its axes, each page's
// items in the order its live pass visits them (pages without an item give
// none). A recording's passes all follow one of them.
using PageOrders = std::vector<std::vector<uint32_t>>;
PageOrders pagePassOrders(const ConfigImage& image);
// The same for a log's header; none for a DOS log, which has no pages.
PageOrders pagePassOrders(const LogHeader& header);

// The item order of the entries from pos on, taken from the first pass (the
// entries up to the first end-of-pass entry). Passes halted before the first
// whole one run into it; the order is then a whole pass at its end, one that
// begins with the first item and that the entries before it follow. Where
// that can be read more than one way (the first item's code recurs in the
// first pass), the order is the one under which the log reads to its end,
// an order of one of `pages` (the header's) before any other, then with the
// fewest cut passes, the longer order on a tie; when none reads to the end,
// the one that reads furthest. The entries alone cannot tell a first pass
// cut by a halt and a whole pass (A B, A B C D) from a pass of a page that
// holds A and B twice: the header's page tells. Logs whose first item's code
// does not recur in their first pass (nearly all) are read no further than
// that pass.
PassOrder findPassOrder(const QByteArray& bytes, qsizetype pos, const PageOrders& pages = {});

// What reading the entries meets, in the order of the log.
struct PassEvent {
    enum Kind {
        Item,     // an item entry, at column (from 0) of record
        Cut,      // record begins with no end-of-pass entry before it: the pass before it was cut
        End,      // an end-of-pass entry closing record; record + 1 follows
        Partial,  // the last entry, cut: fields of it were read (Done follows)
        Fault,    // an entry no recording writes: fault says where and what ("record 3 (log entry 9) ...")
        Done,     // the end of the entries, and all that follows a Fault
    };
    Kind kind = Done;
    LogEntry entry;
    int fields = 3;
    long number = 0;  // the log entry, counted from 1
    long record = 1;
    long column = 0;
    QString fault;
};

// Reads the passes of the entries from pos on under an item order (which must
// outlive the reader), one walk over the bytes. An item entry goes on its
// pass where it is the order's next item; the order's first item where its
// pass cannot go on (or where its pass is whole) begins a new pass; any
// other item entry, and any entry that logEntryFault finds, is a Fault.
// Where the first item's code recurs in the order, a run of passes without an
// end-of-pass entry between them may split more than one way: it is split
// into the fewest passes cut short, the earlier passes the longer ones, and
// told once the run has ended (a Fault still where no split can go on).
class PassReader {
public:
    PassReader(const QByteArray& bytes, qsizetype pos, const std::vector<uint32_t>& order);
    const PassEvent& next();
    // The passes told so far that hold fewer items than the order.
    long cuts() const { return cuts_; }

private:
    // One way to read the run so far: k items of the order into the pass
    // under way (0 before the run's first entry), the passes cut short before
    // it, the passes begun in the run.
    struct Way {
        long k;
        long cuts;
        long passes;
    };
    void readOne();
    void readInRun(const LogEntry& e);
    void endRun();
    const Way& furthest() const;
    void fault(long number, long record, const QString& what);
    PassEvent& push(PassEvent::Kind kind);

    const QByteArray& bytes_;
    qsizetype pos_;
    const std::vector<uint32_t>& order_;
    long n_;
    bool ambiguous_;
    long number_ = 0;  // entries read whole
    long record_ = 1;
    long k_ = 0;  // items into the pass under way (the order's first item not recurring)
    long cuts_ = 0;
    bool done_ = false;

    // A run not yet told (the first item recurring): the ways to read it,
    // for each entry the pass length the way through it that begins a new
    // pass there came from (0: the run's start), where it began.
    std::vector<Way> ways_, grown_;
    std::vector<uint8_t> from_;
    qsizetype runPos_ = 0;
    long runFirst_ = 1;
    // The run being told: the column of each of its entries.
    std::vector<uint8_t> columns_;
    std::size_t told_ = 0;
    qsizetype tellPos_ = 0;
    long tellRecord_ = 1;
    bool cutTold_ = false;

    std::vector<PassEvent> queue_;
    std::size_t queued_ = 0;
    PassEvent event_;
};

}  // namespace korvexa
