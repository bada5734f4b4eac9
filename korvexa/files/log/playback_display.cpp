#include "korvexa/files/log/playback_display.h"

#include <QLabel>
#include <QTimer>

#include <optional>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// Set once a dial message has been shown for the record being drawn: one
// message per record, however many dials cannot take their value.
bool dialMessageShown = false;

int32_t toLong(const QString& text) { return int32_t(kx::clng(kx::toDouble(text))); }

// The raw value of a buffer cell as the control takes it; none for a cell
// that holds no value for the record (or one beyond 32 bits), so that the
// display keeps what it shows.
std::optional<int32_t> rawOf(long column, long record) {
    if (record < 1 || record >= logdata.records()) return std::nullopt;
    const uint64_t v = logdata.value(column, record);
    if (v == LogData::kNone || v > uint64_t(2147483647)) return std::nullopt;
    return int32_t(v);
}

// The first buffer column whose code (record 0) is the item's; -1 for none.
int columnOf(const QString& code) {
    for (int c = 0; c < LogData::kColumns; ++c)
        if (logdata(c, 0) == code) return c;
    return -1;
}

// A value text and its unit as a readout shows them: joined without a blank,
// the value alone for a unit-less item.
QString readoutText(const ParameterRecord& r) {
    const QString value = kx::Trim(r.value);
    return r.unit == QLatin1String(".") ? value : value + r.unit;
}

double recordCount(form1& f) { return kx::toDouble(f.Label23->text()); }

// The alarms of a reading in playback: the upper one at a value of its limit
// or more, the lower one below its limit; a side whose limit is empty or no
// number stays silent.
void playbackAlarms(const ItemRef& item, double value) {
    form1& f = theform1();
    for (int bound : {0, 1}) {
        const std::optional<double> limit = numericValue(*item.limit(bound));
        if (!limit) continue;
        const bool fires = bound == 0 ? value >= *limit : value < *limit;
        if (fires) f.PlayWav(*item.sound(bound));
    }
}

// The dials of a slot in the order the display looks for the one on show.
constexpr int kDialOrder[4] = {GaugeTachometer, GaugeSpeedometer, GaugeMultiPurpose, GaugeTemperature};

kx::AGauge* visibleDial(const GaugeSlotView& v, int& kind) {
    for (int k : kDialOrder) {
        kx::AGauge* d = v.dial(k);
        if (d && kx::Visible(d)) {
            kind = k;
            return d;
        }
    }
    return nullptr;
}

QString dialMessage(int kind) {
    const char* name = kind == GaugeTachometer     ? "tachometer"
                       : kind == GaugeSpeedometer  ? "speedometer"
                       : kind == GaugeMultiPurpose ? "multi purpose"
                                                   : "temperature";
    return QStringLiteral("Value not able to be put in %1 analog gauge.  Check All Gauges.").arg(QLatin1String(name));
}

// Puts a value text into a visible dial (the tachometer counts in thousands).
// A text that is no number stops the playback clock first, then tells it once
// per record. True when it did so.
bool putIntoDial(kx::AGauge* dial, int kind, const QString& value, int layout) {
    if (const std::optional<double> v = numericValue(value)) {
        dial->setValue(kind == GaugeTachometer ? *v / 1000.0 : *v);
        return false;
    }
    theform1().Timer1->stop();
    if (!dialMessageShown) {
        dialMessageShown = true;
        const int icon = layout == kGauge4PerPage && kind == GaugeTemperature ? kx::vbExclamation : 0;
        kx::ui().msgBox(dialMessage(kind), kx::vbOKOnly | icon, QString());
    }
    return true;
}

}  // namespace

bool trapStoppingClock(const QString& code, const std::function<void()>& body) {
    kx::VbError error(0);
    if (kx::trapSilently(body, &error)) return true;
    if (kx::isLoaded<form1>()) theform1().Timer1->stop();
    kx::showStandardError(code, error);
    return false;
}

void playtables() {
    trapStoppingClock(QStringLiteral("M3 - 1 - "), [] {
        for (int p = 0; p < kPages; ++p) playtable(p);
    });
}

void playtable(int page) {
    trapStoppingClock(QStringLiteral("M3 - 2 - "), [page] {
        form1& f = theform1();
        const TablePageView view = *TablePageView::of(f, page);
        long r = long(currec);
        if (!f.Label23->text().isEmpty()) {
            const double count = recordCount(f);
            // The last record holds what followed the log's last end of pass:
            // the tables show the one before it.
            if (count == currec) r = long(currec) - 1;
            else if (count < currec) return;
        }
        view.grid(0)->setColAlignment(1, 7);
        view.grid(1)->setColAlignment(1, 7);
        for (int row = 0; row < kTableRows; ++row) {
            const ItemRef item = *ItemRef::table(page, row);
            if (item.code().isEmpty()) continue;
            // An item the log holds no column for keeps what its row shows.
            const int c = columnOf(item.code());
            if (c < 0) continue;
            const std::optional<int32_t> raw = rawOf(c, r);
            if (!raw) continue;
            const std::optional<ParameterRecord> rec =
                quorinClient().decodeRecord(int32_t(kx::clng(item.units())), toLong(item.code()), true, *raw);
            if (!rec) continue;
            const QString text = rec->unit == QLatin1String(".") ? rec->value : rec->value + QLatin1Char(' ') + rec->unit;
            view.gridOfRow(row)->setTextMatrix(item.gridRow(), 1, text);
            if (tablerowused[row] != -1 && callmode == CallMode::PlaybackClock) update2(page, row, rec->value);
        }
    });
}

void update2(int page, int row, const QString& value) {
    trapStoppingClock(QStringLiteral("96 - "), [&] {
        const std::optional<double> v = numericValue(value);
        if (!v) return;
        playbackAlarms(*ItemRef::table(page, row), *v);
    });
}

void play4gauges() {
    dialMessageShown = false;
    trapStoppingClock(QStringLiteral("M3 - 3 - "), [] {
        form1& f = theform1();
        f.Label21->setText(kx::cstr(currec));
        for (int s = 0; s < kGauge4Slots; ++s) {
            QLabel* readout = GaugeSlotView::of(f, kGauge4PerPage, s)->readout();
            // A slot whose item has not shown a value yet has an empty readout.
            if (readout->text().isEmpty() && ItemRef::gauge(kGauge4PerPage, s)->code().isEmpty()) continue;
            setPointSize(readout, isPagePlaceholder(readout->text()) ? 12 : digitalsize);
            if (playgaugeslot(kGauge4PerPage, s)) return;
        }
    });
}

void play8gauges() {
    trapStoppingClock(QStringLiteral("M3 - 4 - "), [] {
        form1& f = theform1();
        if (!(recordCount(f) > currec)) return;
        for (int s = 0; s < kGauge8Slots; ++s) {
            const ItemRef item = *ItemRef::gauge(kGauge8PerPage, s);
            if (item.code().isEmpty()) continue;
            int column = -1;
            for (int c = 0; c < LogData::kColumns && column < 0; ++c)
                if (logpidarr[c][0] == item.code()) column = c;
            if (column < 0) continue;
            playgaugeslot(kGauge8PerPage, s, column);
        }
    });
}

bool playgaugeslot(int layout, int slot, int column) {
    bool stop = false;
    trapStoppingClock(QStringLiteral("M3 - 11 - "), [&] {
        form1& f = theform1();
        if (recordCount(f) == currec) return;
        const ItemRef item = *ItemRef::gauge(layout, slot);
        const GaugeSlotView view = *GaugeSlotView::of(f, layout, slot);
        const long r = long(currec);
        if (layout == kGauge4PerPage) {
            std::optional<ParameterRecord> rec;
            if (theForm9().num_gauges == 4 && !item.code().isEmpty()) {
                const int k = columnOf(item.code());
                const std::optional<int32_t> raw = k < 0 ? std::nullopt : rawOf(k, r);
                if (raw)
                    rec = quorinClient().decodeRecord(int32_t(kx::clng(item.units())), toLong(item.code()), true,
                                                      *raw);
                if (rec) {
                    setPointSize(view.readout(), digitalsize);
                    view.readout()->setText(readoutText(*rec));
                    if (const std::optional<double> v = numericValue(rec->value)) playbackAlarms(item, *v);
                }
            }
            // A dial shows only a value decoded here and now.
            if (item.itemRow() == -1 || !rec) return;
            int kind = 0;
            if (kx::AGauge* dial = visibleDial(view, kind)) stop = putIntoDial(dial, kind, rec->value, layout);
            return;
        }
        const std::optional<int32_t> raw = rawOf(column, r);
        if (!raw) return;
        const std::optional<ParameterRecord> rec = quorinClient().decodeRecord(
            int32_t(kx::clng(item.units())), toLong(logdata(column, 0)), true, *raw);
        if (!rec) return;
        // The hidden readout keeps value and unit apart, as the live pass writes it.
        if (rec->unit != QLatin1String(".")) view.readout()->setText(rec->value + QLatin1Char(' ') + rec->unit);
        int kind = 0;
        if (kx::AGauge* dial = visibleDial(view, kind)) {
            if (putIntoDial(dial, kind, rec->value, layout)) {
                stop = true;
                return;
            }
        } else {
            QLabel* readout = view.readout();
            setPointSize(readout, isPagePlaceholder(readout->text()) ? 12 : digitalsize8);
            readout->setText(readoutText(*rec));
        }
        if (const std::optional<double> v = numericValue(rec->value)) playbackAlarms(item, *v);
    });
    return stop;
}

void playbackRedrawAfterConfigure() {
    form1& f = theform1();
    dialMessageShown = false;
    if (f.SSTab1->Tab() == 1) {
        playtables();
    } else if (f.SSTab1->Tab() == 2) {
        if (theForm9().num_gauges == 4) play4gauges();
        else play8gauges();
    }
}

}  // namespace korvexa
