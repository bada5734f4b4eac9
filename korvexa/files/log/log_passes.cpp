#include "korvexa/files/log/log_passes.h"

#include <algorithm>
#include <climits>

#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"

namespace korvexa {

namespace {

// A pass of a recording holds at most the items of one page (26 table rows);
// no order longer than the playback buffer's columns is looked for at the end
// of a first pass, nor read more than one way.
constexpr long kLongestOrder = LogData::kColumns;

bool firstItemRecurs(const std::vector<uint32_t>& order) {
    return order.size() >= 2 && std::find(order.begin() + 1, order.end(), order.front()) != order.end();
}

// How far the entries read under an order, and with how many cut passes.
struct Reading {
    bool whole = false;  // to the end of the entries, without a fault
    long reached = 0;    // the entry of the fault
    long cuts = 0;
    long record = 1;     // the record of log entry `mark`
};

// Reads the entries under order; stops early, as a reading that cannot be
// better, once it has `bound` cut passes.
Reading readUnder(const QByteArray& bytes, qsizetype pos, const std::vector<uint32_t>& order, long mark,
                  long bound) {
    Reading r;
    PassReader passes(bytes, pos, order);
    for (;;) {
        const PassEvent& e = passes.next();
        if (e.kind == PassEvent::Item && e.number == mark) r.record = e.record;
        if (e.kind == PassEvent::Fault) {
            r.reached = e.number;
            break;
        }
        if (e.kind == PassEvent::Done || passes.cuts() >= bound) {
            r.whole = true;
            break;
        }
    }
    r.cuts = passes.cuts();
    return r;
}

}  // namespace

PageOrders pagePassOrders(const ConfigImage& m) {
    PageOrders out;
    std::vector<uint32_t> order;
    auto keep = [&out, &order] {
        if (!order.empty()) out.push_back(order);
        order.clear();
    };
    for (int p = 0; p < kPages; ++p) {
        for (int r = 0; r < kTableRows; ++r)
            if (const uint32_t code = m.tableitems[p * kTableRows + r]) order.push_back(code);
        keep();
        const int32_t layout = m.GaugesPerPage[p];
        if (layout == kGauge4PerPage || layout == kGauge8PerPage) {
            const uint32_t* gaugeCodes = layout == kGauge4PerPage ? m.gauge4items : m.gauge8items;
            for (int q = 0; q < layout; ++q)
                if (const uint32_t code = gaugeCodes[layout * p + q]) order.push_back(code);
        }
        keep();
        for (int a = 0; a < kGraphAxes; ++a)
            if (const uint32_t code = m.graphitems[p * kGraphAxes + a]) order.push_back(code);
        keep();
    }
    return out;
}

PageOrders pagePassOrders(const LogHeader& header) {
    if (header.dos || !header.section.ok) return {};
    return pagePassOrders(header.section.image);
}

PassOrder findPassOrder(const QByteArray& bytes, qsizetype pos, const PageOrders& pages) {
    PassOrder order;
    std::vector<uint32_t>& first = order.codes;
    bool closed = false;
    for (qsizetype at = pos; at < bytes.size();) {
        LogEntry e;
        const int fields = readLogEntryAt(bytes, at, e);
        if (fields < 3 || !logEntryFault(e, fields).isEmpty()) break;
        if (e.code == 0) {
            closed = true;
            break;
        }
        first.push_back(e.code);
    }
    // Nothing after the first pass to tell how to read it, or one way only.
    if (!closed || !firstItemRecurs(first)) return order;

    // The orders it may be: the first pass as it stands, then each whole pass
    // at its end that begins with the first item, the longest first; and
    // which of them a page of the header has.
    const long size = long(first.size());
    struct Candidate {
        long start;
        bool page;
    };
    std::vector<Candidate> candidates;
    bool anyPage = false;
    // j = 0, then the starts of passes of at most kLongestOrder items.
    for (long j = 0; j < size; j = std::max(j + 1, size - kLongestOrder)) {
        if (first[std::size_t(j)] != first.front()) continue;
        const auto begin = first.begin() + j;
        const bool page = std::any_of(pages.begin(), pages.end(), [&](const std::vector<uint32_t>& o) {
            return std::equal(begin, first.end(), o.begin(), o.end());
        });
        candidates.push_back({j, page});
        anyPage = anyPage || page;
    }

    // The best reading: to the end before not, then a page's order before
    // another, then the fewest cut passes (the longer order on a tie); of
    // readings that stop at a fault, the one that reads furthest.
    PassOrder chosen = order;
    Reading best;
    bool bestPage = false;
    bool have = false;
    for (const Candidate& c : candidates) {
        if (have && best.whole) {
            if (best.cuts == 0 && (bestPage || !anyPage)) break;
            if (bestPage && !c.page) continue;
        }
        PassOrder candidate{{first.begin() + c.start, first.end()}, 1, c.start + 1};
        const long bound = have && best.whole && c.page == bestPage ? best.cuts : LONG_MAX;
        const Reading r = readUnder(bytes, pos, candidate.codes, c.start + 1, bound);
        bool better = !have;
        if (have && r.whole != best.whole) better = r.whole;
        else if (have && r.whole) better = c.page != bestPage ? c.page : r.cuts < best.cuts;
        else if (have) better = r.reached > best.reached;
        if (!better) continue;
        have = true;
        best = r;
        bestPage = c.page;
        candidate.record = r.record;
        chosen = std::move(candidate);
    }
    return chosen;
}

PassReader::PassReader(const QByteArray& bytes, qsizetype pos, const std::vector<uint32_t>& order)
    : bytes_(bytes),
      pos_(pos),
      order_(order),
      n_(long(order.size())),
      ambiguous_(n_ <= kLongestOrder && firstItemRecurs(order)) {}

const PassEvent& PassReader::next() {
    for (;;) {
        // A run that has been split is told first, a pass after the other.
        if (told_ < columns_.size()) {
            const long column = columns_[told_];
            if (column == 0 && told_ > 0 && !cutTold_) {
                cutTold_ = true;
                event_ = PassEvent{};
                event_.kind = PassEvent::Cut;
                event_.record = ++tellRecord_;
                return event_;
            }
            cutTold_ = false;
            event_ = PassEvent{};
            event_.kind = PassEvent::Item;
            readLogEntryAt(bytes_, tellPos_, event_.entry);
            event_.number = runFirst_ + long(told_);
            event_.record = tellRecord_;
            event_.column = column;
            ++told_;
            return event_;
        }
        columns_.clear();
        told_ = 0;
        if (queued_ < queue_.size()) return queue_[queued_++];
        queue_.clear();
        queued_ = 0;
        if (done_) {
            event_ = PassEvent{};
            event_.record = record_;
            return event_;
        }
        readOne();
    }
}

PassEvent& PassReader::push(PassEvent::Kind kind) {
    PassEvent& e = queue_.emplace_back();
    e.kind = kind;
    e.record = record_;
    return e;
}

void PassReader::fault(long number, long record, const QString& what) {
    PassEvent& e = push(PassEvent::Fault);
    e.number = number;
    e.record = record;
    e.fault = QStringLiteral("record %1 (log entry %2) ").arg(record).arg(number) + what;
    done_ = true;
}

const PassReader::Way& PassReader::furthest() const {
    const Way* f = &ways_.front();
    for (const Way& w : ways_)
        if (w.k > f->k) f = &w;
    return *f;
}

void PassReader::readOne() {
    if (pos_ >= bytes_.size()) {
        endRun();
        push(PassEvent::Done);
        done_ = true;
        return;
    }
    LogEntry e;
    const int fields = readLogEntryAt(bytes_, pos_, e);
    const QString why = logEntryFault(e, fields);
    if (!why.isEmpty()) {
        const long record = ways_.empty() ? record_ : record_ + std::max(furthest().passes - 1, 0L);
        fault(number_ + 1, record, why);
        return;
    }
    if (fields < 3) {
        endRun();
        PassEvent& p = push(PassEvent::Partial);
        p.entry = e;
        p.fields = fields;
        p.number = number_ + 1;
        push(PassEvent::Done);
        done_ = true;
        return;
    }
    ++number_;
    if (e.code == 0) {
        endRun();
        PassEvent& end = push(PassEvent::End);
        end.entry = e;
        end.number = number_;
        ++record_;
        return;
    }
    if (ambiguous_) {
        readInRun(e);
        return;
    }
    if (k_ < n_ && order_[std::size_t(k_)] == e.code) {
        // The next item of its pass.
    } else if (n_ > 0 && e.code == order_.front()) {
        // The first item again: the pass before it ended here.
        if (k_ < n_) ++cuts_;
        ++record_;
        push(PassEvent::Cut);
        k_ = 0;
    } else {
        fault(number_, record_, passOrderFault(k_ + 1, e.code, n_, k_ < n_ ? order_[std::size_t(k_)] : 0));
        return;
    }
    PassEvent& item = push(PassEvent::Item);
    item.entry = e;
    item.number = number_;
    item.column = k_++;
}

void PassReader::readInRun(const LogEntry& e) {
    if (ways_.empty()) {
        ways_.push_back(Way{0, 0, 0});
        from_.clear();
        runPos_ = pos_ - kLogEntrySize;
        runFirst_ = number_;
    }
    // Each way goes on with the next item of its pass; the first item also
    // begins a new pass after any way of one, the best of them: fewest cut
    // passes, then the longest pass before it.
    const bool firstItem = e.code == order_.front();
    grown_.clear();
    Way restart{0, 0, 0};
    long before = 0;
    for (const Way& w : ways_) {
        if (w.k < n_ && order_[std::size_t(w.k)] == e.code)
            grown_.push_back(Way{w.k + 1, w.cuts, w.passes + (w.k == 0 ? 1 : 0)});
        if (firstItem && w.k >= 1) {
            const long cuts = w.cuts + (w.k < n_ ? 1 : 0);
            if (before == 0 || cuts < restart.cuts || (cuts == restart.cuts && w.k > before)) {
                restart = Way{1, cuts, w.passes + 1};
                before = w.k;
            }
        }
    }
    if (before > 0) grown_.push_back(restart);
    if (grown_.empty()) {
        const Way& f = furthest();
        fault(number_, record_ + std::max(f.passes - 1, 0L),
              passOrderFault(f.k + 1, e.code, n_, f.k < n_ ? order_[std::size_t(f.k)] : 0));
        return;
    }
    from_.push_back(uint8_t(before));
    ways_.swap(grown_);
}

void PassReader::endRun() {
    if (!ambiguous_) {
        if (k_ >= 1 && k_ < n_) ++cuts_;
        k_ = 0;
        return;
    }
    if (ways_.empty()) return;
    // The way with the fewest cut passes, the last pass the longest.
    const Way* best = nullptr;
    long bestCuts = 0;
    for (const Way& w : ways_) {
        const long cuts = w.cuts + (w.k < n_ ? 1 : 0);
        if (!best || cuts < bestCuts || (cuts == bestCuts && w.k > best->k)) {
            best = &w;
            bestCuts = cuts;
        }
    }
    cuts_ += bestCuts;
    // Back along it: each entry's column, and the pass length before each
    // pass it begins.
    columns_.resize(from_.size());
    long k = best->k;
    for (std::size_t i = from_.size(); i-- > 0;) {
        columns_[i] = uint8_t(k - 1);
        k = k == 1 ? long(from_[i]) : k - 1;
    }
    told_ = 0;
    cutTold_ = false;
    tellPos_ = runPos_;
    tellRecord_ = record_;
    record_ += best->passes - 1;
    ways_.clear();
}

}  // namespace korvexa
