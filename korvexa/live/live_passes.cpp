// The gauge pass and the table pass: for each item due, a poll through the
// control with two retries, the log entry while logging, the last reading,
// the display and the alarm checks, then a yield; at the end of a pass the
// MIL (gauge pages, not while logging), the end-of-pass log entry and the
// logging requests.
#include "korvexa/live/live_passes.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <optional>

#include "common/parameters.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/layout/layout.h"
#include "korvexa/live/alarms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/control_wait.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The update speed: slow items are due when the pass counter is 4, medium
// ones when it is 4 or 9, every other speed on every pass.
bool due(double speed) {
    if (speed == 1.0) return cyclecnt == 4;
    if (speed == 2.0) return cyclecnt == 4 || cyclecnt == 9;
    return true;
}

// A double as the 32-bit integer the control takes, rounded half to even;
// none outside the range.
std::optional<int32_t> toInt32(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return int32_t(r);
}

// The control's arguments of an item: its units flag and its code. None when
// the code is not a number the control takes (the item is then not polled).
struct PollArgs {
    int32_t units;
    int32_t code;
};
std::optional<PollArgs> pollArgs(const ItemRef& item) {
    const std::optional<double> code = numericValue(item.code());
    if (!code) return std::nullopt;
    const std::optional<int32_t> c = toInt32(*code);
    const std::optional<int32_t> u = toInt32(item.units());
    if (!c || !u) return std::nullopt;
    return PollArgs{*u, *c};
}

// One poll of an item: a reading (its record), no reading (the control
// answered 2, 3 or 4, or the item could not be asked for), or lost (no reply,
// and none to either retry; or no valid reply of any item for as long).
struct ItemPoll {
    enum Outcome { Reading, NoReading, Lost } outcome = NoReading;
    ParameterRecord record;
};

// A raw value the car sent for the item, kept for the log entries of later
// polls without one (a whole number only, as an entry holds it).
void rememberRaw(const ItemRef& item, const ParameterRecord& r) {
    LogEntry e;
    if (logItemEntry(0, item.code(), r.raw, e) && e.code != 0) lastRawSent[e.code] = e.raw;
}

// The polls a silent item gets before the car is declared lost: the poll and
// its two retries.
constexpr int kSilentPolls = 3;

// Counts a poll that got replies but no valid one (the control's result 2).
// True when the car is to be declared lost as a silent one is: since the last
// valid reply of any item, the polls have gone round every item they ask (an
// item is asked again) and number at least the polls after which a silent
// item is lost. A stale item among others that read never gets there.
bool noValidReplyLost(const ItemRef& item) {
    NoValidReplies& n = noValidReplies;
    ++n.polls;
    const int key = (int(item.kind()) * kPages + item.page()) * 64 + item.index();
    const bool round = !n.items.insert(key).second;
    if (!round || n.polls < kSilentPolls) return false;
    n = NoValidReplies{};
    return true;
}

// A gauge or graph pass begins: until a valid reply comes, its polls are
// all without one.
void passBegins() { noValidReplies.wholePass = true; }

// The lamp check at the end of a gauge or graph pass (none while logging).
// One that got no valid reply (the lamp's answer lost) counts as a poll that
// got none, and closes the round of the pass's items: when no poll of the
// pass read either and the polls since the last valid reply number those
// after which a silent item is lost, the car is lost, at this pass's end.
bool lampCheckLost(form1& f) {
    if (f.LOGGING) return false;
    f.updatemil();
    if (quorinClient().GetVehicleReply() != kxcommon::ReplyNone) return false;
    NoValidReplies& n = noValidReplies;
    ++n.polls;
    if (!n.wholePass || n.polls < kSilentPolls) return false;
    n = NoValidReplies{};
    return true;
}

// Every value on the pages is shown as not read since: no reading of this
// connection is current any more until it reads again.
void showNoneCurrent() {
    staleReadings();
    showStaleValues(theform1());
}

// A poll the control has kept waiting this long has gone unanswered so far,
// whatever it brings later: an answered poll takes a few hundred
// milliseconds at most (on a family 3 command link, or when its first reply
// was lost and the control asked again).
constexpr uint64_t kUnansweredPollMs = 1000;

// While it lives, a poll that keeps the program waiting past
// kUnansweredPollMs shows every value as not current during the wait.
class UnansweredPollCue {
public:
    UnansweredPollCue() : cue_(theForm17().waitCue.get()) {
        if (cue_) cue_->setWaitAction(kUnansweredPollMs, showNoneCurrent);
    }
    ~UnansweredPollCue() {
        if (cue_) cue_->setWaitAction(0, nullptr);
    }
    UnansweredPollCue(const UnansweredPollCue&) = delete;
    UnansweredPollCue& operator=(const UnansweredPollCue&) = delete;

private:
    kx::ControlWaitCue* cue_;
};

ItemPoll pollItem(const ItemRef& item, const PollArgs& a, bool blink = true) {
    const UnansweredPollCue cue;
    Decoded d = quorinClient().decode(a.units, a.code, false, 0);
    if (blink) blinkconnected();
    if (d.result == kxcommon::DecodeNoReply) {
        // Nothing answered: no value on the pages has been read since, whatever
        // the retries bring. Each value shows so until it reads again, also
        // while the retries keep the program waiting (the wait repaints). The
        // wait's cue has done so already when the poll waited a second; a
        // poll that gives up sooner (a $22 request, a data packet or a
        // family 3 command watches one short window) has not.
        showNoneCurrent();
        // A retry the car replies to ends the retries, with a value or
        // without (a refusal, which the control gives as 2, 3 or 4): the car
        // is there, and the reply is taken as the poll's own, so a refused
        // retry leaves the row as a refused poll does.
        retryok = false;
        for (int k = 0; k < 2 && !retryok; ++k) {
            d = quorinClient().decode(a.units, a.code, false, 0);
            retryok = d.result != kxcommon::DecodeNoReply;
        }
        if (!retryok) {
            noValidReplies = NoValidReplies{};
            return {ItemPoll::Lost, {}};
        }
    }
    if (d.result == kxcommon::DecodeNotSupported) {
        if (noValidReplyLost(item)) return {ItemPoll::Lost, {}};
        return {};
    }
    // A reading, or a refusal: the car gave a valid reply.
    noValidReplies = NoValidReplies{};
    if (d.result == 0 && d.record) {
        rememberRaw(item, *d.record);
        return {ItemPoll::Reading, *d.record};
    }
    return {};
}

// The item's log entry: one per polled item while logging, so that readers
// find every item of a pass in its place. A poll without a reading, or whose
// raw text is not a whole number, logs the last raw value the car sent for
// the item in this connection (0 when it sent none).
void logItem(const ItemRef& item, const ItemPoll& p) {
    const uint64_t stamp = logTimeStamp(kx::timer());
    LogEntry e;
    if (p.outcome == ItemPoll::Reading && logItemEntry(stamp, p.record.code, p.record.raw, e) && e.code != 0) {
        logRecorder().item(e);
        return;
    }
    if (!logItemEntry(stamp, item.code(), QStringLiteral("0"), e) || e.code == 0) return;
    const auto last = lastRawSent.find(e.code);
    if (last != lastRawSent.end()) e.raw = last->second;
    logRecorder().item(e);
}

// The logging side of an end of pass: the end-of-pass entry of a pass that ran
// through all its items, the pending start and stop requests (in the pass's
// order), the buffered entries written out, and the record command off once
// the page has nothing left to record (its items deleted while it ran).
void passEndLogging(form1& f, bool completed, bool startFirst) {
    if (completed && f.LOGGING) logRecorder().endOfPass(logTimeStamp(kx::timer()));
    auto start = [&f] {
        if (!f.startlogging) return;
        f.LOGGING = true;
        f.startlogging = false;
    };
    auto stop = [&f] {
        if (!(f.stoplogging && f.LOGGING)) return;
        f.LOGGING = false;
        f.stoplogging = false;
        f.startstopkey = 0;
        logRecorder().close();
    };
    if (startFirst) {
        start();
        stop();
    } else {
        stop();
        start();
    }
    if (logRecorder().isOpen()) logRecorder().flush();
    PlaybackBar(f).recheckRecord();
}

void nextCycle() {
    cyclecnt = cyclecnt + 1;
    if (cyclecnt > 9) cyclecnt = 0;
}

bool ending(const form1& f) { return f.exitbool || kx::programEnding(); }

// A reading on a gauge slot: the first of its dials that is shown, else its
// digital readout, which alone checks the alarms. A value the slot cannot
// show leaves the slot as it was.
void showGaugeReading(form1& f, const GaugeSlotView& v, const ItemRef& item, const ParameterRecord& r) {
    const bool four = v.layout() == kGauge4PerPage;
    if (r.value.isEmpty()) {
        v.helpButton()->setEnabled(false);
        return;
    }
    if (!four || !f.LOGGING) v.helpButton()->setEnabled(true);
    const QString title = r.name + QStringLiteral(" (") + r.unit + QStringLiteral(")");
    for (int kind : {GaugeTachometer, GaugeTemperature, GaugeMultiPurpose, GaugeSpeedometer}) {
        kx::AGauge* dial = v.dial(kind);
        if (!kx::Visible(dial)) continue;
        const std::optional<double> n = numericValue(r.value);
        if (!n) return;
        dial->setValue(kind == GaugeTachometer ? *n / 1000.0 : *n);
        if (r.unit != QLatin1String(".")) {
            v.caption()->setText(title);
            dial->setCaption(v.caption()->text());
        }
        return;
    }
    QLabel* readout = v.readout();
    if (four) {
        if (r.unit != QLatin1String(".")) {
            readout->setText(kx::Trim(r.value) + r.unit);
            v.caption()->setText(title);
        } else {
            readout->setText(r.value);
        }
        setPointSize(readout, digitalsize);
    } else if (r.unit != QLatin1String(".")) {
        const QString shown = readout->text();
        setPointSize(readout, isPagePlaceholder(shown) ? 12 : digitalsize8);
        v.caption()->setText(title);
        readout->setText(kx::Trim(r.value) + r.unit);
    } else {
        readout->setText(r.value);
        setPointSize(readout, digitalsize8);
    }
    checkAlarms(item, r.value);
}

}  // namespace

PassEnd gaugePass(form1& f, int layout, int page, bool& polled) {
    PassEnd end = PassEnd::Done;
    const bool four = layout == kGauge4PerPage;
    const int first = layout * page;
    passBegins();
    for (int i = first; i < first + layout; ++i) {
        const ItemRef item = *ItemRef::gauge(layout, i);
        const GaugeSlotView v = *GaugeSlotView::of(f, layout, i);
        if (!four) setPointSize(v.readout(), v.readout()->text() == setupPlaceholder() ? 12 : digitalsize8);
        if (haltflag) {
            end = PassEnd::Cut;
            break;
        }
        if (!f.LOGGING && !due(*item.speed())) continue;
        if (!item.code().isEmpty()) {
            if (f.LOGGING) LOGcount = true;
            updating = true;
            PlaybackBar(f).setEnabled(PlaybackBar::Record, !f.LOGGING);
            ItemPoll p;
            if (const std::optional<PollArgs> a = pollArgs(item)) {
                polled = true;
                p = pollItem(item, *a);
            }
            if (p.outcome == ItemPoll::Lost) {
                lostcomm();
                return PassEnd::Lost;
            }
            if (f.LOGGING) {
                if (!four) PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
                if (LOGcount) logItem(item, p);
                if (i % 4 == 3 && i <= 19) LOGcount = false;
            }
            if (p.outcome == ItemPoll::Reading) {
                QString* last = item.last();
                last[0] = p.record.unit;
                last[1] = p.record.value;
                last[2] = p.record.raw;
                showGaugeReading(f, v, item, p.record);
                noteReading(item, p.record.value, p.record.unit);
                v.setValueCurrent(true);
            } else if (noteNoReading(item) == ValueState::Stale) {
                // Due and not read: the value stays, shown as not current.
                v.setValueCurrent(false);
            }
        }
        kx::doEvents();
        if (ending(f)) return PassEnd::Exit;
        if (!livePassCurrent(LiveLoop::Gauge, page)) {
            end = PassEnd::Cut;
            break;
        }
    }
    updating = false;
    if (lampCheckLost(f)) {
        lostcomm();
        return PassEnd::Lost;
    }
    // The four-gauge pass takes a start request before a stop request, the
    // eight-gauge pass the other way round.
    passEndLogging(f, end == PassEnd::Done, four);
    nextCycle();
    return end;
}

PassEnd tablePass(form1& f, int page, bool& polled) {
    const TablePageView view = *TablePageView::of(f, page);
    PassEnd end = PassEnd::Done;
    bool again = true;
    while (again) {
        again = false;
        for (int row = 0; row < kTableRows; ++row) {
            if (haltflag) {
                end = PassEnd::Cut;
                break;
            }
            const ItemRef item = *ItemRef::table(page, row);
            if (!f.LOGGING && !due(*item.speed())) continue;
            if (item.code().isEmpty()) continue;
            updating = true;
            ItemPoll p;
            if (const std::optional<PollArgs> a = pollArgs(item)) {
                polled = true;
                p = pollItem(item, *a);
            }
            const bool left = row < kGridRows;
            if (left) PlaybackBar(f).setEnabled(PlaybackBar::Record, !f.LOGGING);
            if (p.outcome == ItemPoll::Lost) {
                lostcomm();
                return PassEnd::Lost;
            }
            if (f.LOGGING) {
                // Logging found the gate closed: the pass starts again, logged whole.
                if (!LOGcount) {
                    LOGcount = true;
                    again = true;
                    break;
                }
                if (left) PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
                logItem(item, p);
            }
            if (p.outcome == ItemPoll::Reading) {
                QString* last = item.last();
                last[0] = p.record.unit;
                last[1] = p.record.value;
                last[2] = p.record.raw;
                const QString text = last[0] == QLatin1String(".")
                                         ? kx::Trim(last[1])
                                         : kx::Trim(last[1]) + QLatin1Char(' ') + kx::Trim(last[0]);
                view.gridOfRow(row)->setColAlignment(1, kx::flexAlignRightCenter);
                view.setRow(row, p.record.name, text);
                noteReading(item, p.record.value, p.record.unit);
            } else if (noteNoReading(item) == ValueState::Stale) {
                // Due and not read: the value stays, shown as not current.
                view.setValueCurrent(row, false);
            }
            kx::doEvents();
            if (ending(f)) return PassEnd::Exit;
            // The row's own page's limits and sounds, whatever page is on show now.
            if (p.outcome == ItemPoll::Reading) checkAlarms(item, p.record.value);
            if (!livePassCurrent(LiveLoop::Table, page)) {
                end = PassEnd::Cut;
                break;
            }
        }
    }
    updating = false;
    passEndLogging(f, end == PassEnd::Done, false);
    nextCycle();
    return end;
}

// The graph pass: every axis with an item is polled on every pass; its value
// goes to the axis's curve at graphpoint (x = graphpoint + 1) and into
// graphvalues. An axis without a reading, or whose value is no number, gets
// no point. The pass blinks nothing (its caller blinks once per pass) and
// does not yield.
PassEnd graphPass(form1& f, int page) {
    kx::Pesgoa* g = GraphPageView::of(f, page)->graph();
    passBegins();
    for (int axis = 0; axis < kGraphAxes; ++axis) {
        if (haltflag) return PassEnd::Cut;
        const ItemRef item = *ItemRef::graph(page, axis);
        const int curve = curveOf(page, axis);
        if (curve < 0) continue;
        if (f.LOGGING) LOGcount = true;
        if (item.code().isEmpty()) continue;
        ItemPoll p;
        if (const std::optional<PollArgs> a = pollArgs(item)) p = pollItem(item, *a, false);
        PlaybackBar(f).setEnabled(PlaybackBar::Record, !f.LOGGING);
        if (p.outcome == ItemPoll::Lost) {
            lostcomm();
            return PassEnd::Lost;
        }
        if (f.LOGGING) {
            PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
            logItem(item, p);
        }
        if (p.outcome == ItemPoll::Reading) {
            graphvalues[item.slot()] = p.record.value;
            if (const std::optional<double> y = numericValue(p.record.value))
                plotPoint(g, curve, int(graphpoint), graphpoint + 1, *y);
            noteReading(item, p.record.value, p.record.unit);
            g->setSubsetCurrent(curve, true);
        } else if (noteNoReading(item) == ValueState::Stale) {
            // No point this pass: the axis shows its value is not current.
            g->setSubsetCurrent(curve, false);
        }
        if (f.LOGGING && curve == 3) LOGcount = false;
        if (ending(f)) break;
    }
    if (lampCheckLost(f)) {
        lostcomm();
        return PassEnd::Lost;
    }
    // Stop before start; the end-of-pass entry also after an exit cut the pass.
    passEndLogging(f, true, false);
    return PassEnd::Done;
}

}  // namespace korvexa
