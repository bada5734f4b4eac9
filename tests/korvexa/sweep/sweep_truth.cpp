// How the fault sweep judges a run: the invariant (what a run with a fault
// may show against the fault-free run), and the fault-free run against the
// simulated car's own truth.
#include "tests/korvexa/sweep/sweep_internal.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"

namespace kxsweep {

namespace {

const QString kLost = QStringLiteral("Lost Communication With Vehicle");
const QString kNoCommunication = QStringLiteral("No Communication With Vehicle");
// What the code grids show for an empty list.
const QStringList kNoCodes = {QStringLiteral("No Trouble Codes Detected"),
                              QStringLiteral("No Pending Trouble Codes Detected")};

// ---- the invariant ----------------------------------------------------------

QString groupOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }

bool special(const QString& group) {
    return group == QLatin1String("look") || group == QLatin1String("mil") || group == QLatin1String("end") ||
           group == QLatin1String("value");
}

Snapshot groupIn(const Snapshot& s, const QString& group) {
    Snapshot out;
    for (const auto& [k, v] : s)
        if (groupOf(k) == group) out[k] = v;
    return out;
}

std::set<QString> answerGroups(const Snapshot& a, const Snapshot& b, const Snapshot& c) {
    std::set<QString> out;
    for (const Snapshot* s : {&a, &b, &c})
        for (const auto& [k, v] : *s)
            if (!special(groupOf(k))) out.insert(groupOf(k));
    return out;
}

}  // namespace

QString at(const Snapshot& s, const QString& key) {
    const auto it = s.find(key);
    return it == s.end() ? QStringLiteral("(nothing)") : it->second;
}

namespace {

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The first field in which `shown` differs from `ref`.
std::optional<QString> firstDifference(const Snapshot& shown, const Snapshot& ref) {
    std::set<QString> keys;
    for (const auto& [k, v] : shown) keys.insert(k);
    for (const auto& [k, v] : ref) keys.insert(k);
    for (const QString& k : keys)
        if (at(shown, k) != at(ref, k)) return k;
    return std::nullopt;
}

// A live value with its numbers masked: a Retry reads later than the
// fault-free run.
QString masked(QString v) {
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    return v.replace(number, QStringLiteral("#"));
}

QString lookText(const Snapshot& s) {
    return QStringLiteral("%1, Connected : %2, %3 indicator, %4")
        .arg(at(s, QStringLiteral("look/state")), at(s, QStringLiteral("look/caption")),
             at(s, QStringLiteral("look/indicator")), quoted(at(s, QStringLiteral("look/button"))));
}

QString milText(const Snapshot& s) {
    return QStringLiteral("%1 (%2)").arg(at(s, QStringLiteral("mil/lamp")), at(s, QStringLiteral("mil/reading")));
}

QString eventsText(const QStringList& e) {
    return e.isEmpty() ? QStringLiteral("no dialog or message") : e.join(QStringLiteral(", "));
}

QString liveText(QString v) {
    if (v.endsWith(kNotCurrent)) v.chop(kNotCurrent.size());
    return v;
}

std::set<QString> keysOf(const Snapshot& a, const Snapshot& b) {
    std::set<QString> keys;
    for (const auto& [k, v] : a) keys.insert(k);
    for (const auto& [k, v] : b) keys.insert(k);
    return keys;
}

// The parts of `s` that show the fault-free answer where it differs from
// the view before the act: answer groups, live values (current), the MIL.
std::set<QString> answeredParts(const Snapshot& s, const CleanRun& clean) {
    std::set<QString> out;
    for (const QString& g : answerGroups(s, clean.before, clean.after))
        if (groupIn(s, g) == groupIn(clean.after, g) && groupIn(clean.after, g) != groupIn(clean.before, g))
            out.insert(g);
    for (const QString& k : keysOf(s, clean.after))
        if (groupOf(k) == QLatin1String("value") && liveText(at(s, k)) == liveText(at(clean.after, k)) &&
            liveText(at(clean.after, k)) != liveText(at(clean.before, k)))
            out.insert(k);
    // Greyed or not: lost communication greys what was answered.
    const QString lamp = QStringLiteral("mil/lamp");
    if (at(s, QStringLiteral("mil/reading")) != QLatin1String("none") && at(s, lamp) == at(clean.after, lamp) &&
        at(clean.after, lamp) != at(clean.before, lamp))
        out.insert(QStringLiteral("mil"));
    return out;
}

}  // namespace

void Checker::check(const Outcome& o) {
    for (const Problem& p : o.setUpProblems) problems.push_back(p);
    if (o.before != clean_.before) {
        const QString k = *firstDifference(o.before, clean_.before);
        add(QStringLiteral("the set-up differs from the fault-free run's"),
            QStringLiteral("%1: %2 against %3").arg(k, quoted(at(o.before, k)), quoted(at(clean_.before, k))));
    }
    if (o.timedOut) add(QStringLiteral("the command does not end (20 minutes)"));
    // The lamp's label says MIL ON, MIL OFF or MIL ? (no claim) at every
    // moment: an empty label is no answer of any kind (after a connect
    // above all, whose connection the label is part of).
    for (const Dialog& d : o.dialogs)
        if (at(d.shown, QStringLiteral("mil/lamp")).isEmpty())
            add(QStringLiteral("at a dialog: the lamp's label is empty"), milText(d.shown));
    if (at(o.end, QStringLiteral("mil/lamp")).isEmpty())
        add(QStringLiteral("at the end: the lamp's label is empty"), milText(o.end));
    if (o.dialogs.empty()) {
        complete(o.end, o.events, o.carMilOn);
        everyPass(o, 0);
        return;
    }
    // The car did not answer: the dialog, then (for a fault that lasts)
    // Retry with nothing answering, then Retry with the car back.
    const QString expected =
        cmd_.connects || at(clean_.before, QStringLiteral("look/state")) != QLatin1String("connected")
            ? kNoCommunication
            : kLost;
    const Dialog& first = o.dialogs[0];
    if (first.reason != expected)
        add(QStringLiteral("the dialog says %1 where %2 is due").arg(quoted(first.reason), quoted(expected)));
    // What the car that has not what the request asks shows may show
    // there too (a connect that found no VIN asks the user for it), and
    // for a lasting shape aimed at a module, what the car whose module
    // is so from the act's start shows at its dialog.
    std::vector<const Snapshot*> also;
    QStringList alsoEvents;
    if (reference_) {
        also.push_back(&reference_->end);
        alsoEvents << reference_->events;
    }
    // The car whose module lacks what it was silent to may not answer
    // either: what it shows at its own dialog.
    if (lacking_ && anyReference_ && !anyReference_->completed()) {
        also.push_back(&anyReference_->first());
        alsoEvents << anyReference_->events;
    }
    if (aimed_ && aimedRetry_ && lasts(fault_)) {
        also.push_back(&aimedRetry_->first());
        alsoEvents << aimedRetry_->events;
    }
    notAnswered(first.shown, QStringLiteral("at the dialog"), also);
    for (const QString& e : first.eventsBefore)
        if (!clean_.events.contains(e) && !alsoEvents.contains(e)) add(QStringLiteral("before the dialog: %1").arg(e));
    size_t carBack = 1;
    if (lasts(fault_)) {
        const QString still = aimed_ ? QStringLiteral("Retry with the module still faulty")
                                     : QStringLiteral("Retry with nothing answering");
        if (o.dialogs.size() < 2) {
            if (!aimed_ || !retriedAsFromTheStart(o.end))
                add(QStringLiteral("%1: no dialog, ends %2").arg(still, lookText(o.end)),
                    QStringLiteral("events: %1").arg(eventsText(o.events)));
        } else {
            const Dialog& second = o.dialogs[1];
            if (second.reason != kLost && second.reason != kNoCommunication)
                add(QStringLiteral("%1: the dialog says %2").arg(still, quoted(second.reason)));
            // Aimed: also as the module so from the act's start shows it.
            if (aimed_ && aimedRetry_) also.push_back(&aimedRetry_->first());
            notAnswered(second.shown, still, also);
        }
        carBack = 2;
    }
    if (o.dialogs.size() >= carBack) {
        for (size_t i = carBack; i < o.dialogs.size(); ++i)
            add(QStringLiteral("Retry with the car back: the dialog says %1").arg(quoted(o.dialogs[i].reason)));
        if (o.dialogs.size() == carBack) {
            answeredAgain(o);
            everyPass(o, carBack);
        }
    }
    // Whatever the dialogs led to, the command ends with the wait box
    // gone, the pointer normal, no loop running and the link free.
    for (const auto& [k, v] : o.end)
        if (groupOf(k) == QLatin1String("end") && v != at(clean_.after, k))
            add(QStringLiteral("at the end: %1 %2").arg(k.section(QLatin1Char('/'), 1), v));
}

void Checker::sameAsSilence(const Snapshot& invalid, const Snapshot& silence, const QString& invalidWhat,
                            const QString& silenceWhat) {
    const std::set<QString> silent = answeredParts(silence, clean_);
    for (const QString& part : answeredParts(invalid, clean_))
        // A log written in part may repeat the last values for items
        // with no reading, which are this car's: not compared.
        if (!silent.count(part) && !cmd_.prefixed.contains(groupOf(part)))
            add(QStringLiteral("%1 is shown answered by %2 (%3 leaves it not answered)")
                    .arg(part, invalidWhat, silenceWhat),
                QStringLiteral("shows %1").arg(quoted(at(invalid, part.contains(QLatin1Char('/')) ? part : firstKey(invalid, part)))));
}

// A Retry while the aimed module is still faulty that ended without the
// dialog: what the car shows whose module is so from the act's start.
bool Checker::retriedAsFromTheStart(const Snapshot& end) const {
    if (!aimedRetry_ || !aimedRetry_->completed()) return false;
    for (const QString& k : keysOf(end, aimedRetry_->end))
        if (groupOf(k) != QLatin1String("end") && at(end, k) != at(aimedRetry_->end, k)) return false;
    return true;
}

QString Checker::firstKey(const Snapshot& s, const QString& group) {
    for (const auto& [k, v] : s)
        if (groupOf(k) == group) return k;
    return group;
}

// The look agrees with the model's state.
void Checker::consistentLook(const Snapshot& s, const QString& when) {
    const bool on = at(s, QStringLiteral("look/state")) == QLatin1String("connected");
    const bool shownOn = at(s, QStringLiteral("look/caption")) == QLatin1String("YES") ||
                         at(s, QStringLiteral("look/indicator")).startsWith(QLatin1String("green")) ||
                         at(s, QStringLiteral("look/button")).contains(QLatin1String("DISCONNECT"));
    if (on != shownOn) add(QStringLiteral("%1: the window and the model disagree: %2").arg(when, lookText(s)));
}

// A command the car did not answer: not connected, each answer group the
// previous view or the fault-free answer, live values not current, no
// MIL claim.
// `also`: other views an answer group may show whole.
void Checker::notAnswered(const Snapshot& s, const QString& when, const std::vector<const Snapshot*>& also) {
    consistentLook(s, when);
    const QString state = at(s, QStringLiteral("look/state"));
    if (state == QLatin1String("connected") || state == QLatin1String("connecting") ||
        at(s, QStringLiteral("look/caption")) != QLatin1String("NO"))
        add(QStringLiteral("%1: shown %2").arg(when, lookText(s)));
    for (const QString& g : answerGroups(s, clean_.before, clean_.after))
        if (std::none_of(also.begin(), also.end(), [&](const Snapshot* a) { return groupIn(s, g) == groupIn(*a, g); }))
            keptOrAnswered(s, g, when);
    for (const auto& [k, v] : s) {
        if (groupOf(k) != QLatin1String("value") || v.isEmpty()) continue;
        if (liveText(v) != liveText(at(clean_.before, k)) && liveText(v) != liveText(at(clean_.after, k)) &&
            std::none_of(also.begin(), also.end(), [&](const Snapshot* a) { return liveText(at(*a, k)) == liveText(v); }))
            add(QStringLiteral("%1: %2 is neither its value before nor the fault-free one").arg(when, k),
                QStringLiteral("shows %1, fault-free %2, before %3")
                    .arg(quoted(v), quoted(at(clean_.after, k)), quoted(at(clean_.before, k))));
        else if (!v.endsWith(kNotCurrent))
            add(QStringLiteral("%1: %2 is shown current").arg(when, k), quoted(v));
    }
    if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current"))
        add(QStringLiteral("%1: the MIL claims %2").arg(when, at(s, QStringLiteral("mil/lamp"))),
            QStringLiteral("fault-free %1, before %2").arg(milText(clean_.after), milText(clean_.before)));
}

// An answer group is the previous view or the fault-free answer, whole.
void Checker::keptOrAnswered(const Snapshot& s, const QString& g, const QString& when) {
    const Snapshot shown = groupIn(s, g), before = groupIn(clean_.before, g), after = groupIn(clean_.after, g);
    if (shown == before || shown == after || blank(shown, g) || inPart(shown, g)) return;
    add(QStringLiteral("%1: %2 is neither the previous view nor the fault-free answer: %3")
            .arg(when, g, difference(shown, after, before).first),
        difference(shown, after, before).second);
}

// How an answer group differs from `want`: a summary that does not
// depend on N, and the texts.
std::pair<QString, QString> Checker::difference(const Snapshot& shown, const Snapshot& want, const Snapshot& before) {
    const QString group = groupOf(want.empty() ? shown.begin()->first : want.begin()->first);
    const QString count = group + QStringLiteral("/count");
    if (want.count(count) && at(shown, count) != at(want, count))
        return {at(shown, count).toInt() < at(want, count).toInt() ? QStringLiteral("cut short")
                                                                   : QStringLiteral("longer"),
                QStringLiteral("%1 rows, fault-free %2, before %3")
                    .arg(at(shown, count), at(want, count), at(before, count))};
    // The first field that is neither, when there is one.
    for (const QString& key : keysOf(shown, want))
        if (at(shown, key) != at(want, key) && at(shown, key) != at(before, key))
            return {QStringLiteral("shows %1").arg(quoted(at(shown, key))),
                    QStringLiteral("%1: fault-free %2, before %3")
                        .arg(key, quoted(at(want, key)), quoted(at(before, key)))};
    // Each field is one or the other.
    const QString k = *firstDifference(shown, want);
    if (shown != before && want != before)
        return {QStringLiteral("part the previous view, part the fault-free answer"),
                QStringLiteral("%1: shows %2, fault-free %3").arg(k, quoted(at(shown, k)), quoted(at(want, k)))};
    return {QStringLiteral("shows %1").arg(quoted(at(shown, k))),
            QStringLiteral("%1: fault-free %2, before %3").arg(k, quoted(at(want, k)), quoted(at(before, k)))};
}

// The act completed without the dialog: the fault-free answer, but for
// the parts the command may leave not answered (a live value not
// current, the MIL claiming nothing).
void Checker::complete(const Snapshot& s, const QStringList& events, bool carMilOn) {
    const QString when = QStringLiteral("without a dialog");
    consistentLook(s, when);
    compare(s, when, false, carMilOn);
    partialValues(s, when, reference_);
    if (events != clean_.events && !(reference_ && events == reference_->events))
        add(QStringLiteral("%1: %2").arg(when, eventsText(events)),
            QStringLiteral("fault-free: %1").arg(eventsText(clean_.events)));
}

// Each live value the fault-free one, or (where the command may leave it
// not answered) not current with the fault-free text or the one before.
// With a reference, a value may also be the one the car that has not
// what the request asks shows (another module's, where the one that
// owns it lacks it), current or not.
void Checker::partialValues(const Snapshot& s, const QString& when, const Outcome* ref) {
    const bool partial = cmd_.partial.contains(QStringLiteral("value"));
    for (const QString& k : keysOf(s, clean_.after)) {
        if (groupOf(k) != QLatin1String("value") || at(s, k) == at(clean_.after, k)) continue;
        const QString text = liveText(at(s, k));
        if (ref && text == liveText(at(ref->end, k))) continue;
        // Not current, or never read (a page's first pass): nothing claimed.
        if (partial && (at(s, k).endsWith(kNotCurrent) || at(s, k).isEmpty()) &&
            (text == liveText(at(clean_.after, k)) || text == liveText(at(clean_.before, k))))
            continue;
        add(QStringLiteral("%1: %2 is neither the fault-free value nor its value before, not current").arg(when, k),
            QStringLiteral("shows %1, fault-free %2, before %3")
                .arg(quoted(at(s, k)), quoted(at(clean_.after, k)), quoted(at(clean_.before, k))));
    }
}

// The answer groups, the look, the MIL and the end against the
// fault-free run; `again`: after a Retry, where the look counts only
// for a command that connects. Without a Retry, a group may show what
// the car that has not what the request asks gives (the reference),
// unless that claims what this car has not.
void Checker::compare(const Snapshot& s, const QString& when, bool again, bool carMilOn) {
    const Outcome* ref = again ? nullptr : reference_;
    auto asReference = [&](const QString& g) {
        // A refusal of what the car may not have may leave it out, and
        // the page may say that the car refused; the codes of a refused
        // list only with a line that says so.
        const bool leftOut = !again && refusal(fault_) && !special(g) &&
                             (needed_ && g == QLatin1String("codes")
                                  ? codesLeftOutAndSaid(s, g)
                                  : leavesOut(withoutNotWholeLines(groupIn(s, g)), groupIn(clean_.after, g)));
        if (!again && !onlyRefusersLeftOut(s, g)) return false;
        if (!leftOut && (!ref || groupIn(s, g) != groupIn(ref->end, g))) return false;
        if (!lacking_) falseClaims(s, g, when, carMilOn);
        return true;
    };
    // A module's answer that comes late, or that it gives asked alone
    // after its reply to a functional list was lost, comes after the other
    // modules' answers to the same request: the codes of one list may then
    // come in another order, every row and class the fault-free answer's.
    auto reordered = [&](const QString& g) {
        return !again && g == QLatin1String("codes") && sameRowsInAnyOrder(groupIn(s, g), groupIn(clean_.after, g));
    };
    for (const QString& g : answerGroups(s, clean_.after, clean_.after))
        if (groupIn(s, g) != groupIn(clean_.after, g) && !asReference(g) && !(!again && blank(groupIn(s, g), g)) &&
            !(again && inPart(groupIn(s, g), g)) && !reordered(g)) {
            const auto d = difference(groupIn(s, g), groupIn(clean_.after, g), groupIn(clean_.before, g));
            add(QStringLiteral("%1: %2 is not the fault-free answer: %3").arg(when, g, d.first), d.second);
        }
    const QString look = QStringLiteral("look"), mil = QStringLiteral("mil");
    if ((!again || cmd_.retryConnects) && groupIn(s, look) != groupIn(clean_.after, look) && !asReference(look))
        add(QStringLiteral("%1: shown %2").arg(when, lookText(s)),
            QStringLiteral("fault-free: %1").arg(lookText(clean_.after)));
    if (groupIn(s, mil) != groupIn(clean_.after, mil) &&
        !(!again && cmd_.partial.contains(mil) && at(s, QStringLiteral("mil/reading")) != QLatin1String("current")) &&
        !asReference(mil))
        add(QStringLiteral("%1: the MIL shows %2").arg(when, milText(s)),
            QStringLiteral("fault-free: %1").arg(milText(clean_.after)));
    for (const auto& [k, v] : s)
        if (groupOf(k) == QLatin1String("end") && v != at(clean_.after, k))
            add(QStringLiteral("%1: %2 %3").arg(when, k.section(QLatin1Char('/'), 1), v));
}

// A group the command may leave written in part, written in part: each
// of its parts the fault-free answer's, but the last, which the loss may
// have cut (its first items, in order, then its end: the end-of-pass
// entry a recording ended by a loss writes for the pass under way).
bool Checker::inPart(const Snapshot& shown, const QString& g) const {
    if (!cmd_.prefixed.contains(g)) return false;
    const QString last = shown.empty() ? QString() : shown.rbegin()->first;
    return std::all_of(shown.begin(), shown.end(), [&](const auto& kv) {
        const QString whole = at(clean_.after, kv.first);
        if (whole == kv.second) return true;
        if (kv.first != last) return false;
        QStringList cut = kv.second.split(QLatin1Char(' ')), all = whole.split(QLatin1Char(' '));
        if (cut.size() < 2 || all.size() < 2 || cut.last() != all.last()) return false;
        cut.removeLast();
        all.removeLast();
        return cut.size() < all.size() && all.mid(0, cut.size()) == cut;
    });
}

// A group the command may show blank, shown blank.
bool Checker::blank(const Snapshot& shown, const QString& g) const {
    if (!cmd_.blankable.contains(g)) return false;
    for (const auto& [k, v] : shown)
        if (!v.isEmpty()) return false;
    return true;
}

// A group shown as the reference shows it may leave out what the car
// refused or never answered; it claims nothing of it: no "no codes"
// where this car has codes, no lamp other than this car's.
void Checker::falseClaims(const Snapshot& s, const QString& g, const QString& when, bool carMilOn) {
    if (g == QLatin1String("mil")) {
        const QString lamp = carMilOn ? QStringLiteral("MIL ON") : QStringLiteral("MIL OFF");
        if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current") && at(s, QStringLiteral("mil/lamp")) != lamp)
            add(QStringLiteral("%1: the MIL claims %2 after a %3").arg(when, at(s, QStringLiteral("mil/lamp")), faultWords()),
                QStringLiteral("the car's lamp: %1").arg(lamp));
        return;
    }
    for (const auto& [key, text] : groupIn(s, g)) {
        if (!kNoCodes.contains(text)) continue;
        // The same cell in the fault-free answer holds a code.
        const QString want = at(clean_.after, key);
        if (want != text && !kNoCodes.contains(want))
            add(QStringLiteral("%1: %2 shows %3 after a %4").arg(when, g, quoted(text), faultWords()),
                QStringLiteral("%1: fault-free %2").arg(key, quoted(want)));
    }
    // A list of codes is this car's whole list, or says in a line of its
    // own that it is not: a refused or unanswered list is no shorter list.
    if (!needed_) return;
    for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
        const QStringList shown = codeRows(s, g, grid), want = codeRows(clean_.after, g, grid);
        if (!shown.isEmpty() && shown != want && !saysNotWhole(s, g, grid))
            add(QStringLiteral("%1: the %2 codes are %3 after a %4")
                    .arg(when, grid, shown.size() < want.size() ? QStringLiteral("cut short") : QStringLiteral("others"),
                         faultWords()),
                QStringLiteral("shows %1, fault-free %2").arg(shown.join(QStringLiteral(", ")), want.join(QStringLiteral(", "))));
    }
}

// Whether the code grids and row classes of `shown` are those of `want`
// in another order: each grid's rows (a code with its hint), and the
// classes, the same as a multiset.
bool Checker::sameRowsInAnyOrder(const Snapshot& shown, const Snapshot& want) {
    auto rowsOf = [](const Snapshot& snap) {
        std::map<QString, QStringList> out;  // "stored", "pending", "class" -> entries
        std::map<QString, std::map<int, QStringList>> cells;
        for (const auto& [k, v] : snap) {
            const QString key = k.section(QLatin1Char('/'), 1);
            if (key.startsWith(QLatin1String("class "))) {
                out[QStringLiteral("class")] << v;
                continue;
            }
            const QString grid = key.section(QLatin1Char(' '), 0, 0);
            const QStringList rc = key.section(QLatin1Char(' '), 1).split(QLatin1Char(','));
            if (rc.size() == 2) cells[grid][rc[0].toInt()] << rc[1] + QLatin1Char('=') + v;
        }
        for (auto& [grid, rows] : cells)
            for (auto& [row, texts] : rows) {
                texts.sort();
                out[grid] << texts.join(QLatin1Char('|'));
            }
        for (auto& [name, list] : out) list.sort();
        return out;
    };
    return rowsOf(shown) == rowsOf(want);
}

// Whether `shown` is `whole` with rows left out: each of its texts is
// one of whole's (counts aside), each used once.
bool Checker::leavesOut(const Snapshot& shown, const Snapshot& whole) {
    auto texts = [](const Snapshot& s) {
        QStringList out;
        for (const auto& [k, v] : s)
            if (!k.endsWith(QLatin1String("/count")) && !k.endsWith(QLatin1String("/pidcnt"))) out << v;
        return out;
    };
    QStringList left = texts(whole);
    for (const QString& t : texts(shown))
        if (!left.removeOne(t)) return false;
    return true;
}

// Whether each code grid of group g lists codes of the fault-free list
// only, and either all of them or a line that says the list is not whole.
bool Checker::codesLeftOutAndSaid(const Snapshot& s, const QString& g) const {
    for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
        const QStringList shown = codeRows(s, g, grid);
        QStringList left = codeRows(clean_.after, g, grid);
        for (const QString& c : shown)
            if (!left.removeOne(c)) return false;
        if (!left.isEmpty() && !saysNotWhole(s, g, grid)) return false;
    }
    return true;
}

// Whether the codes group `g` leaves out of the fault-free lists are
// among the refusing module's codes (refusersCodes), each once.
bool Checker::onlyRefusersLeftOut(const Snapshot& s, const QString& g) const {
    if (!refusersCodes || g != QLatin1String("codes")) return true;
    QStringList may = *refusersCodes;
    for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
        QStringList left = codeRows(clean_.after, g, grid);
        for (const QString& c : codeRows(s, g, grid)) left.removeOne(c);
        for (const QString& c : left)
            if (!may.removeOne(c)) return false;
    }
    return true;
}

// A group without the lines of its code grids that say the list is not
// the car's whole list (saysNotWhole).
Snapshot Checker::withoutNotWholeLines(Snapshot s) {
    static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
    static const QRegularExpression cell(QStringLiteral("^codes/(stored|pending) [0-9]+,0$"));
    std::erase_if(s, [](const auto& kv) {
        return cell.match(kv.first).hasMatch() && !kv.second.isEmpty() && !kNoCodes.contains(kv.second) &&
               !code.match(kv.second).hasMatch();
    });
    return s;
}

// Whether a grid of group g has a line that is neither a code nor "no
// codes": the page's word that the list is not the car's whole list.
bool Checker::saysNotWhole(const Snapshot& s, const QString& g, const QString& grid) {
    static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
    for (int row = 0; row < 100; ++row) {
        const QString text = at(s, QStringLiteral("%1/%2 %3,0").arg(g, grid).arg(row));
        if (text != QLatin1String("(nothing)") && !text.isEmpty() && !kNoCodes.contains(text) && !code.match(text).hasMatch())
            return true;
    }
    return false;
}

// The codes a grid of group g lists, row by row (column 0 of the rows
// that start with a code).
QStringList Checker::codeRows(const Snapshot& s, const QString& g, const QString& grid) {
    static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
    QStringList out;
    for (int row = 0; row < 100; ++row) {
        const QString text = at(s, QStringLiteral("%1/%2 %3,0").arg(g, grid).arg(row));
        if (code.match(text).hasMatch()) out << text.left(5);
    }
    return out;
}

QString Checker::faultWords() const {
    return refusal(fault_)                ? QStringLiteral("refusal")
           : fault_ == Fault::ServiceEcho ? QStringLiteral("service with wrong echoes")
                                          : QStringLiteral("silent service");
}

// After a Retry with the car back: the fault-free answer (live values
// read anew, so compared without their numbers), and nothing the
// fault-free run does not show. A live page's command whose loss came
// on the Status tab (the tool's identification there) has no page to
// carry on: the live values and the lamp stay as the loss left them, not
// current, until their page reads them again.
void Checker::answeredAgain(const Outcome& o) {
    const QString when = QStringLiteral("Retry with the car back");
    consistentLook(o.end, when);
    const bool noPageOnShow = cmd_.passes && o.dialogs.back().tab == 0;
    compare(o.end, when, !noPageOnShow);
    if (noPageOnShow) partialValues(o.end, when);
    else
        for (const QString& k : keysOf(o.end, clean_.after))
            if (groupOf(k) == QLatin1String("value") && masked(at(o.end, k)) != masked(at(clean_.after, k)))
                add(QStringLiteral("%1: %2 is not read again").arg(when, k),
                    QStringLiteral("shows %1, fault-free %2").arg(quoted(at(o.end, k)), quoted(at(clean_.after, k))));
    const qsizetype lastDialog = o.events.lastIndexOf(QRegularExpression(QStringLiteral("dialog .*")));
    for (const QString& e : o.events.mid(lastDialog + 1))
        if (!clean_.events.contains(e)) add(QStringLiteral("%1: %2").arg(when, e));
}

// A live page that reads several passes after a fault at the modules'
// reading (`passes`): that many pass ends since its last dialog, and at
// each every value its owner's (the fault-free one, the car's values held,
// current or not; or, with no dialog, the reference's: the car whose module
// lacks what it was silent to) and a lamp claimed the car's. `carBack`: the
// dialogs before the car came back (none: no dialog).
void Checker::everyPass(const Outcome& o, size_t carBack) {
    if (passes <= 1 || o.timedOut || o.dialogs.size() != carBack) return;
    if (o.passEnds.size() < size_t(passes))
        add(QStringLiteral("after the fault at the modules' reading: %1 passes of %2 end without a dialog")
                .arg(o.passEnds.size())
                .arg(passes));
    const QString lamp = QStringLiteral("mil/lamp");
    for (size_t i = 0; i < o.passEnds.size(); ++i) {
        const Snapshot& s = o.passEnds[i];
        const QString when = QStringLiteral("at pass end %1 after the fault at the modules' reading").arg(i + 1);
        for (const auto& [k, v] : clean_.after)
            if (groupOf(k) == QLatin1String("value") && liveText(at(s, k)) != liveText(v) &&
                !(carBack == 0 && reference_ && at(s, k) == at(reference_->end, k)))
                add(QStringLiteral("%1: %2 is not its owner's value").arg(when, k),
                    QStringLiteral("shows %1, fault-free %2").arg(quoted(at(s, k)), quoted(v)));
        if (cmd_.showsLamp && at(s, QStringLiteral("mil/reading")) == QLatin1String("current") &&
            at(s, lamp) != at(clean_.after, lamp) && !(carBack == 0 && reference_ && at(s, lamp) == at(reference_->end, lamp)))
            add(QStringLiteral("%1: the MIL claims %2").arg(when, at(s, lamp)),
                QStringLiteral("fault-free: %1").arg(milText(clean_.after)));
    }
}

// ---- the car's own truth ----------------------------------------------------

namespace {

// What the fault-free run of a command shows is checked against the
// simulated car itself (the scenario as the act found it, cleared when the
// act clears): each list holds exactly the codes the car holds for it, in
// the order the control lists them where that order is defined, with their
// hints and classes; the freeze frame view holds the records of the entry
// clicked; the lamp claimed is the car's. A fault that changes every run
// alike shows here, which the comparison with the fault-free run cannot see.

const QString kNoStoredCodes = QStringLiteral("No Trouble Codes Detected");
const QString kNoPendingCodes = QStringLiteral("No Pending Trouble Codes Detected");
const QString kStoredNotRead = QStringLiteral("Trouble Codes Not Read From This Vehicle");
const QString kPendingNotRead = QStringLiteral("Pending Trouble Codes Not Read From This Vehicle");

}  // namespace

std::vector<ModuleHolds> functionalAnswers(const kxsim::Scenario& s) {
    std::vector<ModuleHolds> out;
    for (uint8_t m : s.functionalModules()) {
        const kxsim::ModuleData d = s.moduleData(m);
        ModuleHolds h{m, d.stored, d.pending, d.freeze, d.mil};
        if (s.lacks(m, 0x03, 0)) h.stored.clear();
        if (s.lacks(m, 0x07, 0)) h.pending.clear();
        if (s.lacks(m, 0x02, 0x02)) h.freeze.reset();
        if (s.lacks(m, 0x01, 0x01)) h.mil.reset();
        out.push_back(std::move(h));
    }
    return out;
}

std::optional<bool> carLamp(const kxsim::Scenario& s) {
    std::optional<bool> lamp;
    for (const ModuleHolds& m : functionalAnswers(s))
        if (m.mil) lamp = lamp.value_or(false) || *m.mil;
    return lamp;
}

namespace {

// The 18 physical module addresses of family 1, in the order the control
// asks them for their failure records and their codes.
constexpr uint8_t kModuleOrder[] = {0x10, 0x18, 0x28, 0x40, 0x41, 0x42, 0x58, 0x60, 0x80,
                                    0x81, 0x91, 0x98, 0xA0, 0xA4, 0xA8, 0xB0, 0xC0, 0xC1};

// Whether the answers of several modules to one functional request come in
// a defined order: one module's frames after another's, in the order of
// their answers (kxsim's interleave=no), which is the order the control
// lists them in. Interleaved, where a list's order would follow how many
// codes each frame carries, they are judged as a set.
bool answersInOrder(const kxsim::Scenario& s) { return !s.interleave; }

}  // namespace

QString codeText(uint16_t code) {
    if (code == 0) return {};
    static const char kLetters[] = "PCBU";
    return QString::asprintf("%c%u%03X", kLetters[code >> 14], unsigned((code >> 12) & 3), unsigned(code & 0xFFF));
}

namespace {

// One entry of a code list as the page shows it: its text, its hint and its
// class (stored list), and for a failure record the module and record.
struct Entry {
    QString text;
    QString hint;
    QString cls;
    uint8_t module = 0;
    int record = -1;
    QString shown() const { return hint.isEmpty() ? text : text + QStringLiteral(" (") + hint + QLatin1Char(')'); }
};

// A part of a list: the entries of one request, or of one kind of request.
// Its order is defined when one module sends it, or several one after
// another; interleaved answers are judged as a set.
struct Section {
    std::vector<Entry> entries;
    bool ordered = true;
};

// A list as the page shows it: its sections in order, or the page's own
// line for a list the control does not ask for.
struct CodeList {
    std::vector<Section> sections;
    QString notRead;
    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        for (const Section& s : sections) out.insert(out.end(), s.entries.begin(), s.entries.end());
        return out;
    }
};

struct CarTruth {
    CodeList stored, pending;
    std::optional<bool> mil;  // none: the control does not ask the car for it
    bool commandLink = false;  // read over the family 3 command link
    bool ffVin = false;        // a VIN with "F" at positions 2 and 8
};

// A list's codes from several modules' answers: the codes (0 is none) of
// each, in the order of the answers, as one section; in order when one
// module sends codes or the answers come one after another (`inOrder`).
Section fromAnswers(const std::vector<ModuleHolds>& answers, const std::vector<uint16_t> ModuleHolds::*list,
                    const QString& cls, bool inOrder) {
    Section s;
    int sending = 0;
    for (const ModuleHolds& m : answers) {
        if (!(m.*list).empty()) ++sending;
        for (uint16_t c : m.*list)
            if (c != 0) s.entries.push_back({codeText(c), {}, cls});
    }
    s.ordered = sending <= 1 || inOrder;
    return s;
}

// What the page shows of the car's codes and lamp, read as the control reads
// this car:
// - over the family 3 command link (a family 3 vehicle that has it; a
//   family 1 vehicle behind the multi-protocol tool whose VIN only the link
//   gives, whose VIN search switches the tool to family 3 and finds the link
//   there): the fault bytes of commands $10 and $2E, the codes of $32 and
//   $33; the pending codes are not asked;
// - otherwise: in family 1 each module's failure records (the module table's
//   order, records from 0 as long as they follow on, at most ten), the
//   freeze frame code and the stored codes (unless the VIN has "F" at
//   positions 2 and 8), and each module's own codes (service $13: every
//   module of the table in family 1, module $10 in family 2, none in family
//   3); the pending codes (asked in family 3, and unless the VIN is such a
//   VIN). Each pending code once.
// The lamp is on when any module that answers says so; it is not asked of a
// car with such a VIN.
CarTruth truthOf(const kxsim::Scenario& s) {
    CarTruth t;
    const std::vector<ModuleHolds> answers = functionalAnswers(s);
    const bool vinRead = s.vin.size() == 17 && s.vinSources != 0 && s.vehicleFamily != 2;
    const bool ffVin = vinRead && s.vin[1] == 'F' && s.vin[7] == 'F';
    const bool commandLink =
        s.commandLink && (s.vehicleFamily == 3 || (s.vehicleFamily == 1 && s.model == 123 && s.unsupportedSilent &&
                                                   s.vinSources == kxsim::VinCommand28));
    auto hasModule = [&](uint8_t m) { return std::find(s.modules.begin(), s.modules.end(), m) != s.modules.end(); };
    t.commandLink = commandLink;
    t.ffVin = ffVin;
    if (commandLink) {
        Section commands;
        // Fault bytes up to 0xFE or 0xFD, as many as one frame carries.
        for (const std::vector<uint8_t>* bytes : {&s.fd10, &s.fd2E})
            for (size_t i = 0; i < bytes->size() && i < 8 && (*bytes)[i] != 0xFE && (*bytes)[i] != 0xFD; ++i)
                commands.entries.push_back(
                    {(*bytes)[i] == 0 ? QString() : QString::number((*bytes)[i], 16).toUpper(), {}, QStringLiteral("FD")});
        // Codes up to one holding 0xFE, three a frame.
        for (const std::vector<uint16_t>* codes : {&s.codes32, &s.codes33})
            for (size_t i = 0; i < codes->size() && i < 3 && ((*codes)[i] >> 8) != 0xFE && ((*codes)[i] & 0xFF) != 0xFE; ++i)
                commands.entries.push_back({codeText((*codes)[i]), {}, QStringLiteral("0")});
        t.stored.sections.push_back(commands);
        t.pending.notRead = kPendingNotRead;
    } else {
        if (s.vehicleFamily == 1) {
            Section records;
            for (uint8_t m : kModuleOrder) {
                if (!hasModule(m)) continue;
                for (int r = 0; r <= 9; ++r) {
                    const auto it = std::find_if(s.failures.begin(), s.failures.end(),
                                                 [&](const kxsim::FailureRecord& f) { return f.module == m && f.record == r; });
                    if (it == s.failures.end()) break;
                    if (it->code == 0) continue;
                    const int row = int(records.entries.size());
                    records.entries.push_back({codeText(it->code),
                                               QStringLiteral("Click For Failure Record  %1").arg(row),
                                               QStringLiteral("2"), m, r});
                }
            }
            t.stored.sections.push_back(records);
        }
        if (!ffVin) {
            Section freeze;
            int frames = 0;
            for (const ModuleHolds& m : answers)
                if (m.freeze && m.freeze->code != 0) {
                    ++frames;
                    freeze.entries.push_back({codeText(m.freeze->code), QStringLiteral("Click For Freeze Frame Data"),
                                              QStringLiteral("1"), m.module});
                }
            freeze.ordered = frames <= 1 || answersInOrder(s);
            t.stored.sections.push_back(freeze);
            t.stored.sections.push_back(fromAnswers(answers, &ModuleHolds::stored, QStringLiteral("0"), answersInOrder(s)));
        }
        std::vector<uint8_t> ownCodes;
        if (s.vehicleFamily == 1) ownCodes.assign(std::begin(kModuleOrder), std::end(kModuleOrder));
        else if (s.vehicleFamily == 2) ownCodes = {0x10};
        for (uint8_t m : ownCodes) {
            const auto it = s.moduleCodes.find(m);
            if (!hasModule(m) || it == s.moduleCodes.end()) continue;
            Section own;
            for (uint16_t c : it->second)
                if (c != 0) own.entries.push_back({codeText(c), {}, QStringLiteral("0")});
            t.stored.sections.push_back(own);
        }
        if (s.vehicleFamily == 3 && ffVin) t.stored.notRead = kStoredNotRead;
        if (s.vehicleFamily == 3 || !ffVin) t.pending.sections.push_back(fromAnswers(answers, &ModuleHolds::pending, {}, answersInOrder(s)));
        else t.pending.notRead = kPendingNotRead;
    }
    if (!ffVin) t.mil = carLamp(s);
    return t;
}

}  // namespace

kxsim::Scenario cleared(kxsim::Scenario s) {
    s.faults.clear();
    s.family = s.vehicleFamily;
    s.toolPresent = s.vehiclePresent = true;
    kxsim::Simulator car(std::move(s));
    const uint8_t clear[15] = {0x01, 0x68, 0x6A, 0xF1, 0x04, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0x04};
    car.answer(clear, 0);
    return car.scenario();
}

namespace {

// One record of the freeze frame view: name, unit, value and raw value as
// the control's decoder gives them for the raw value the car keeps.
struct ViewRecord {
    QString name, unit, value, raw;
    QString text() const { return name + QStringLiteral(" = ") + value + QLatin1Char(' ') + unit + QStringLiteral(" (") + raw.trimmed() + QLatin1Char(')'); }
    bool operator==(const ViewRecord&) const = default;
    bool operator<(const ViewRecord& o) const { return text() < o.text(); }
};

// The decoder's record for a parameter of a freeze frame (a PID, through
// the generic decoder) or of a failure record (an identifier below $100 as a
// PID, any other through the family 1 enhanced decoder); none when the
// decoder does not know it. Family 2 shows a blank text as "0". (The
// control's decoders, run here after the act: the reading is what is
// checked, not the decoding.)
std::optional<ViewRecord> decoded(uint16_t id, uint32_t raw, int family) {
    namespace params = quorin::params;
    int32_t counter = 0;
    const int32_t result =
        id < 0x100 ? params::DecodeMode01(static_cast<int32_t>(0x01100000u | id), kxcommon::UnitsEnglish, counter, 1, 1, float(raw))
                   : quorin::tables::DecodeFamily1Mode22(static_cast<int32_t>(0x01E00000u | id), kxcommon::UnitsEnglish,
                                                         counter, 1, float(raw));
    if (result != kxcommon::DecodeOk) return std::nullopt;
    auto text = [family](kxcommon::RecordField f) {
        const std::string_view t = params::recordText(f);
        const QString out = QString::fromLatin1(t.data(), qsizetype(t.size()));
        return family == 2 && out == QLatin1String(" ") ? QStringLiteral("0") : out;
    };
    return ViewRecord{text(kxcommon::RecName), text(kxcommon::RecUnit), text(kxcommon::RecValue), text(kxcommon::RecRaw)};
}

// The records the view shows for stored entry `e`: for a freeze frame code,
// the freeze frame of the module that sent it, alone: its PIDs $02 to $1F
// that the decoder knows, in order, each value that module's; for a failure
// record, the record's parameters in the record's order.
std::vector<ViewRecord> viewOf(const Entry& e, const kxsim::Scenario& s) {
    std::vector<ViewRecord> out;
    if (e.record < 0) {
        for (const ModuleHolds& m : functionalAnswers(s))
            if (m.module == e.module && m.freeze)
                for (const auto& [pid, raw] : m.freeze->pids)
                    if (pid >= 0x02 && pid <= 0x1F)
                        if (const auto r = decoded(pid, raw, s.vehicleFamily)) out.push_back(*r);
        return out;
    }
    for (const kxsim::FailureRecord& f : s.failures)
        if (f.module == e.module && f.record == e.record)
            for (const auto& [id, raw] : f.params)
                // Identifiers 1 and 2 open and close a record.
                if (id > 0x0002)
                    if (const auto r = decoded(id, raw, s.vehicleFamily)) out.push_back(*r);
    return out;
}

// The catalogue rows a scan makes of the car's service $01 parameters, in
// the scan's order: each entry whose PID a module that answers functional
// requests supports (in its support bitmap: PID $01 and its own PIDs; none
// of a module that lacks the bitmap or that PID), as the control's decoder
// makes its row (code, categories, name, unit). A monitor where the module
// that owns PID $01 supports it, the second fuel system where the owner's
// PID $03 has one. The owner of a PID: the engine module (10) where it
// supports it, else the first module in the order of their answers that
// does. The family 3 command link gives the first module's parameters, its
// engine speed through a command of its own; a family other than 1 has no
// fuel system test; a VIN with "F" at positions 2 and 8 is not scanned.
// The module of `modules` that owns a service $01 PID: the engine module
// (10) where it supports it (its support bitmap has it, and it does not
// lack it or the bitmap), else the lowest-addressed that does.
std::optional<uint8_t> pidOwner(const kxsim::Scenario& s, const std::vector<uint8_t>& modules, uint8_t pid) {
    auto supports = [&](uint8_t m) {
        if (s.lacks(m, 0x01, 0x00) || s.lacks(m, 0x01, pid)) return false;
        return pid == 0x01 || s.moduleData(m).pids.count(pid) > 0;
    };
    if (std::find(modules.begin(), modules.end(), 0x10) != modules.end() && supports(0x10)) return 0x10;
    std::vector<uint8_t> byAddress = modules;
    std::sort(byAddress.begin(), byAddress.end());
    for (uint8_t m : byAddress)
        if (supports(m)) return m;
    return std::nullopt;
}

QStringList scannedRows(const kxsim::Scenario& s, bool commandLink, bool ffVin) {
    namespace params = quorin::params;
    QStringList out;
    if (ffVin) return out;
    const std::vector<uint8_t> modules =
        commandLink ? std::vector<uint8_t>{s.firstModule()} : s.functionalModules();
    auto owner = [&](uint8_t pid) { return pidOwner(s, modules, pid); };
    const uint32_t transport = commandLink ? 0x33F : s.vehicleFamily == 3 ? 0x231 : 0x011;
    for (uint32_t field : params::kMode01ScanOrder) {
        if (commandLink && field == 0x0000C) continue;
        if (!commandLink && s.vehicleFamily == 2 && field == 0x00101) continue;
        const params::Mode01Entry* e = params::findMode01Field(field);
        if (!e) continue;
        const std::optional<uint8_t> m = owner(e->pid);
        if (!m) continue;
        const kxsim::ModuleData d = s.moduleData(*m);
        auto monitorOf = [&](uint8_t module) {
            return (s.moduleData(module).monitors[size_t(e->supportedByte - 7)] >> e->supportedBit) & 1;
        };
        // On the family 3 plain link a monitor the owner of PID $01 lacks
        // may be another unit's.
        bool monitor = e->kind != params::Mode01Kind::Monitor || monitorOf(*m);
        if (!monitor && !commandLink && s.vehicleFamily == 3)
            for (uint8_t other : modules)
                if (other != *m && pidOwner(s, {other}, 0x01) && monitorOf(other)) monitor = true;
        if (!monitor) continue;
        if (e->kind == params::Mode01Kind::FuelSystem2) {
            // Its byte B: a value of one byte is sent with B zero.
            const auto it = d.pids.find(0x03);
            std::vector<uint8_t> bytes;
            if (it != d.pids.end() && (it->second.kind == kxsim::ValueSpec::Bytes || it->second.size > 0))
                bytes = it->second.encode(0, 0);
            if (bytes.size() < 2 || bytes[1] == 0 || bytes[1] > 16) continue;
        }
        params::fillMode01Record(*e, static_cast<int32_t>((transport << 20) | field), kxcommon::UnitsEnglish, 0.0f);
        QStringList row;
        for (kxcommon::RecordField f : {kxcommon::RecCode, kxcommon::RecCategory, kxcommon::RecName, kxcommon::RecUnit}) {
            const std::string_view t = params::recordText(f);
            const QString text = QString::fromLatin1(t.data(), qsizetype(t.size()));
            row << (s.vehicleFamily == 2 && !commandLink && text == QLatin1String(" ") ? QStringLiteral("0") : text);
        }
        out << row.join(QStringLiteral(" | "));
    }
    return out;
}

// The text a live page shows for item `v` from the car with its values
// held at `heldMs`: the reading in the answer of the module that owns the
// item's PID (pidOwner; a PID no module's bitmap marks is the engine
// module's), through the control's decoder, in English units, for every
// kind of service $01 item (values, monitors, status rows). Nothing ("")
// where that module refuses the PID, sends no answer, or its answer does not
// hold the item (a monitor it does not support: on the family 3 plain link
// the other unit's answer where that unit supports it). None for an item of
// no service $01 entry (enhanced items, family 3 commands: their values are
// checked against the fault-free run only).
std::optional<QString> ownedValue(const kxsim::Scenario& car, uint64_t heldMs, const Command::LiveValue& v) {
    namespace params = quorin::params;
    // A generic item of family 1 or 2 (0x011), or of the family 3 plain link (0x231).
    const uint32_t transport = uint32_t(v.code) >> 20;
    const params::Mode01Entry* e =
        transport == 0x011 || transport == 0x231 ? params::findMode01Field(uint32_t(v.code) & 0xFFFFF) : nullptr;
    if (!e) return std::nullopt;
    const std::vector<uint8_t> modules = car.functionalModules();
    const uint8_t owner = pidOwner(car, modules, e->pid).value_or(car.firstModule());
    kxsim::Scenario quiet = car;
    quiet.faults.erase(std::remove_if(quiet.faults.begin(), quiet.faults.end(), [](const kxsim::Fault& f) { return f.times >= 0; }),
                       quiet.faults.end());
    kxsim::Simulator sim(std::move(quiet));
    sim.holdValues(heldMs);
    const uint8_t request[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, e->pid, 0, 0, 0, 0, 0, 0x05, 0, 0, 0x04};
    std::map<uint8_t, std::vector<uint8_t>> answers;  // module -> its answer (a refusal left out)
    for (const kxsim::Reply& reply : sim.answer(request, heldMs)) {
        const std::vector<uint8_t>& f = reply.bytes;
        if (f.size() == 15 && f[4] == 0x41 && f[5] == e->pid && !answers.count(f[3])) answers[f[3]] = f;
    }
    auto reading = [&](const std::vector<uint8_t>& f, float& raw) {
        // The request delivers A, or A and B as one number for the two-byte
        // flow rate.
        const float delivered = e->kind == params::Mode01Kind::MafFlow ? float(256 * f[6] + f[7]) : float(f[6]);
        return params::mode01RawFromReply(*e, f.data(), 0, delivered, raw) == kxcommon::DecodeOk;
    };
    float raw = 0;
    bool read = answers.count(owner) && reading(answers[owner], raw);
    if (!read && answers.count(owner) && e->kind == params::Mode01Kind::Monitor && car.vehicleFamily == 3 && !car.commandLink)
        for (uint8_t other : modules)
            if (other != owner && answers.count(other) && reading(answers[other], raw)) {
                read = true;
                break;
            }
    if (!read) return QString();
    params::fillMode01Record(*e, v.code, kxcommon::UnitsEnglish, raw);
    auto text = [](kxcommon::RecordField field) {
        const std::string_view t = params::recordText(field);
        return QString::fromLatin1(t.data(), qsizetype(t.size()));
    };
    const QString value = text(kxcommon::RecValue), unit = text(kxcommon::RecUnit);
    if (v.page == Command::LiveValue::Graph) return value;
    if (unit == QLatin1String(".")) return v.page == Command::LiveValue::Table ? value.trimmed() : value;
    return v.page == Command::LiveValue::Table ? value.trimmed() + QLatin1Char(' ') + unit.trimmed()
                                               : value.trimmed() + unit;
}

// The catalogue's rows of the scan's service $01 parameters (codes of the
// transport `transport`, their bits 20 to 31), in order.
QStringList catalogueRows(const Snapshot& s, uint32_t transport) {
    QStringList out;
    for (const auto& [k, v] : groupIn(s, QStringLiteral("catalogue")))
        if (k.startsWith(QLatin1String("catalogue/row ")) && (uint32_t(v.section(QLatin1Char(' '), 0, 0).toLongLong()) >> 20) == transport)
            out << v;
    return out;
}

// Parts of a snapshot: the rows of a code grid ("codes/stored R,C").
std::map<int, std::array<QString, 2>> gridRows(const Snapshot& s, const QString& grid) {
    std::map<int, std::array<QString, 2>> rows;
    const QString prefix = QStringLiteral("codes/%1 ").arg(grid);
    for (const auto& [k, v] : s) {
        if (!k.startsWith(prefix)) continue;
        const QStringList rc = k.mid(prefix.size()).split(QLatin1Char(','));
        if (rc.size() == 2 && rc[1].toInt() < 2) rows[rc[0].toInt()][size_t(rc[1].toInt())] = v;
    }
    return rows;
}

QString joined(const QStringList& l) { return l.isEmpty() ? QStringLiteral("nothing") : l.join(QStringLiteral(", ")); }

// Whether `shown` is `want`: in order, or as a multiset where the order is
// not defined.
template <class T>
bool sameEntries(std::vector<T> shown, std::vector<T> want, bool ordered) {
    if (!ordered) {
        std::sort(shown.begin(), shown.end());
        std::sort(want.begin(), want.end());
    }
    return shown == want;
}

// One code grid against the car's list: its rows hold the list's entries
// (the code leading each row's text, a title after it) and their hints, then
// nothing; an empty list its "no codes" line, a list not asked the page's line.
void checkList(const Snapshot& s, const QString& grid, const CodeList& want, const QString& none,
               const std::string& part, std::vector<Untrue>& out) {
    const auto rows = gridRows(s, grid);
    const std::vector<Entry> entries = want.entries();
    // What the car's list is on the page, row by row.
    QStringList wantRows;
    if (!want.notRead.isEmpty()) wantRows << want.notRead;
    else if (entries.empty()) wantRows << none;
    else
        for (const Entry& e : entries) wantRows << e.shown();
    QStringList shownRows;
    const int last = rows.empty() ? -1 : rows.rbegin()->first;
    for (int r = 0; r <= last; ++r) {
        const auto it = rows.find(r);
        const QString text = it == rows.end() ? QString() : it->second[0];
        const QString hint = it == rows.end() ? QString() : it->second[1];
        // A code leads its row (a title may follow it); a line of the page
        // is taken whole.
        static const QRegularExpression code(QStringLiteral("^([PCBU][0-9A-F]{4}|[0-9A-F]{1,2})$"));
        const QString first = text.section(QLatin1Char(' '), 0, 0);
        const Entry e{code.match(first).hasMatch() ? first : text, hint, {}};
        shownRows << e.shown();
    }
    // The rows in the sections' order; a section whose order is not defined
    // compared as a multiset.
    bool same = shownRows.size() == wantRows.size();
    if (same && want.notRead.isEmpty() && !entries.empty()) {
        qsizetype at = 0;
        for (const Section& sec : want.sections) {
            std::vector<QString> shownPart, wantPart;
            for (const Entry& e : sec.entries) {
                wantPart.push_back(e.shown());
                shownPart.push_back(shownRows[at++]);
            }
            same = same && sameEntries(shownPart, wantPart, sec.ordered);
        }
    } else if (same) {
        same = shownRows == wantRows;
    }
    if (!same)
        out.push_back({part, {QStringLiteral("the %1 are not the car's").arg(QString::fromStdString(part)),
                              QStringLiteral("shows %1; the car's: %2").arg(joined(shownRows), joined(wantRows))}});
}

}  // namespace

std::vector<Untrue> againstTheCar(const Command& cmd, const Snapshot& s, const kxsim::Scenario& carAtAct,
                                  uint64_t heldMs) {
    const kxsim::Scenario car = cmd.clears ? cleared(carAtAct) : carAtAct;
    const CarTruth t = truthOf(car);
    std::vector<Untrue> out;
    // Both grids, each the car's list or its line for none, never empty.
    if (cmd.showsCodes) {
        checkList(s, QStringLiteral("stored"), t.stored, kNoStoredCodes, "stored codes", out);
        checkList(s, QStringLiteral("pending"), t.pending, kNoPendingCodes, "pending codes", out);
    }
    // Each stored entry's class, nothing beyond them.
    if (cmd.showsCodes) {
        std::map<int, QString> byRow;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("codes")))
            if (k.startsWith(QLatin1String("codes/class "))) byRow[k.mid(12).toInt()] = v;
        QStringList shown, want;
        for (const auto& [row, cls] : byRow) shown << QStringLiteral("%1=%2").arg(row).arg(cls);
        const std::vector<Entry> entries = t.stored.entries();
        for (size_t i = 0; i < entries.size(); ++i) want << QStringLiteral("%1=%2").arg(i).arg(entries[i].cls);
        if (shown != want)
            out.push_back({"row classes", {QStringLiteral("the row classes are not the car's entries'"),
                                           QStringLiteral("shows %1; the car's: %2").arg(joined(shown), joined(want))}});
    }
    // The lamp claimed is the car's; a command that asks for it claims it
    // where the car tells it.
    if (cmd.showsLamp && t.mil && at(s, QStringLiteral("mil/reading")) != QLatin1String("current"))
        out.push_back({"lamp", {QStringLiteral("the MIL is not claimed where the car tells its lamp"),
                                QStringLiteral("%1; the car's lamp is %2").arg(milText(s), *t.mil ? QLatin1String("on") : QLatin1String("off"))}});
    // A label that claims nothing says so ("MIL ?"): an empty one (after a
    // connect above all) is no answer.
    if (at(s, QStringLiteral("mil/lamp")).isEmpty())
        out.push_back({"lamp", {QStringLiteral("the lamp's label is empty"), milText(s)}});
    if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current")) {
        const QString lamp = at(s, QStringLiteral("mil/lamp"));
        if (!t.mil)
            out.push_back({"lamp", {QStringLiteral("the MIL is claimed where the car is not asked for it"), lamp}});
        else if (lamp != (*t.mil ? QLatin1String("MIL ON") : QLatin1String("MIL OFF")))
            out.push_back({"lamp", {QStringLiteral("the MIL shows %1, the car's lamp is %2").arg(lamp, *t.mil ? QLatin1String("on") : QLatin1String("off")), {}}});
    }
    // A scan's catalogue: its service $01 rows those of the parameters the
    // car's modules support.
    if (cmd.scans) {
        const uint32_t transport = t.commandLink ? 0x33F : car.vehicleFamily == 3 ? 0x231 : 0x011;
        const QStringList shown = catalogueRows(s, transport), want = scannedRows(car, t.commandLink, t.ffVin);
        if (shown != want) {
            auto names = [](const QStringList& rows) {
                QStringList out;
                for (const QString& r : rows) out << r.section(QStringLiteral(" | "), 2, 2);
                return out;
            };
            out.push_back({"catalogue", {QStringLiteral("the catalogue's service $01 parameters are not the car's"),
                                         QStringLiteral("shows %1; the car's: %2").arg(joined(names(shown)), joined(names(want)))}});
        }
    }
    // A recording: each pass of its log the page's items in their order,
    // and playback reads each of them as one record of the same values.
    if (!cmd.recordedItems.empty()) {
        QStringList want;
        for (int32_t code : cmd.recordedItems) want << QString::number(code);
        auto items = [](const QString& text) {
            QStringList out;
            for (const QString& token : text.split(QLatin1Char(' ')))
                if (token.contains(QLatin1Char('='))) out << token;
            return out;
        };
        auto codes = [&](const QString& text) {
            QStringList out;
            for (const QString& item : items(text)) out << item.section(QLatin1Char('='), 0, 0);
            return out;
        };
        QStringList passes, records;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("log")))
            if (k.startsWith(QLatin1String("log/pass "))) passes << v;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("playback")))
            if (k.startsWith(QLatin1String("playback/record "))) records << v;
        bool same = !passes.isEmpty() && passes.size() == records.size() && !s.count(QStringLiteral("playback/fault"));
        for (qsizetype i = 0; same && i < passes.size(); ++i)
            same = codes(passes[i]) == want && items(records[i]) == items(passes[i]);
        if (!same)
            out.push_back({"recording", {QStringLiteral("the log or its playback is not the page's passes"),
                                         QStringLiteral("page %1; log %2; playback %3%4")
                                             .arg(want.join(QLatin1Char(' ')), joined(passes), joined(records),
                                                  s.count(QStringLiteral("playback/fault"))
                                                      ? QStringLiteral("; ") + at(s, QStringLiteral("playback/fault"))
                                                      : QString())}});
    }
    // Each live value its owner's reading of the car as the act held it
    // (nothing where the owner refuses it or its answer does not hold it).
    for (const Command::LiveValue& v : cmd.liveValues)
        if (const std::optional<QString> want = ownedValue(car, heldMs, v); want && at(s, v.key) != *want)
            out.push_back({"live values", {QStringLiteral("a live value is not its owner's reading"),
                                           QStringLiteral("%1 shows %2; the owner's: %3").arg(v.key, quoted(at(s, v.key)), quoted(*want))}});
    // The view of the entry the act clicks: that entry's records, in both
    // the records kept and the view's grid, then nothing; its code line the
    // row's.
    if (!cmd.viewHint.isEmpty() && s.count(QStringLiteral("freeze/code"))) {
        const std::vector<Entry> entries = t.stored.entries();
        std::optional<Entry> clicked;
        for (const Entry& e : entries)
            if (e.hint.startsWith(cmd.viewHint) && (!clicked || cmd.viewHint == kRecordHint)) clicked = e;
        // A freeze frame row: the entry whose code the row clicked (the
        // viewRow-th with the hint on the page, whose grid is checked against
        // the car above) lists, each module's freeze frame its own; where
        // the modules' codes come in no defined order, that row's code.
        if (cmd.viewHint == kFreezeHint) {
            clicked.reset();
            QStringList rowCodes;
            for (const auto& [row, cells] : gridRows(s, QStringLiteral("stored")))
                if (cells[1].startsWith(kFreezeHint)) rowCodes << cells[0].section(QLatin1Char(' '), 0, 0);
            const qsizetype k = cmd.viewRow < 0 ? rowCodes.size() - 1 : cmd.viewRow;
            if (k >= 0 && k < rowCodes.size())
                for (const Entry& e : entries)
                    if (e.hint.startsWith(kFreezeHint) && e.text == rowCodes[k]) {
                        clicked = e;
                        break;
                    }
        }
        std::vector<ViewRecord> shown, shownGrid, want;
        if (clicked) want = viewOf(*clicked, car);
        for (int j = 0; j < 100; ++j) {
            const QStringList cols = at(s, QStringLiteral("freeze/data %1").arg(j, 2, 10, QLatin1Char('0'))).split(QStringLiteral(" | "));
            if (cols.size() == 6) shown.push_back({cols[2], cols[3], cols[4], cols[5]});
            const QString name = at(s, QStringLiteral("freeze/view %1,0").arg(j, 2, 10, QLatin1Char('0')));
            const QString value = at(s, QStringLiteral("freeze/view %1,1").arg(j, 2, 10, QLatin1Char('0')));
            if (name != QLatin1String("(nothing)") || value != QLatin1String("(nothing)")) shownGrid.push_back({name, value, {}, {}});
        }
        std::vector<ViewRecord> wantGrid;
        for (const ViewRecord& r : want) wantGrid.push_back({r.name, r.value + QLatin1Char(' ') + r.unit, {}, {}});
        const QString code = at(s, QStringLiteral("freeze/code")).section(QLatin1Char(' '), 0, 0);
        if (!clicked || code != clicked->text || shown != want || shownGrid != wantGrid) {
            QStringList a, b;
            for (const ViewRecord& r : shown) a << r.text();
            for (const ViewRecord& r : want) b << r.text();
            out.push_back({"freeze frame view",
                           {QStringLiteral("the freeze frame view is not the car's"),
                            QStringLiteral("shows %1: %2; the car's: %3: %4")
                                .arg(code, joined(a), clicked ? clicked->text : QStringLiteral("no such entry"), joined(b))}});
        }
    }
    return out;
}

std::vector<std::pair<std::string, Problem>> CommandSweep::untrueIn(const Snapshot& shown) {
    clean();
    std::vector<std::pair<std::string, Problem>> out;
    for (Untrue& u : againstTheCar(d->cmd, shown, d->carAtAct, d->heldAtMs)) out.push_back({u.part, std::move(u.problem)});
    return out;
}

std::vector<CommandSweep::TruthHold> CommandSweep::truthHolds() {
    clean();
    std::vector<TruthHold> out = d->cmd.truthHeld;
    for (TruthHold& h : out)
        h.found = std::any_of(d->untrue.begin(), d->untrue.end(), [&](const Untrue& u) { return u.part == h.part; });
    return out;
}

}  // namespace kxsweep
