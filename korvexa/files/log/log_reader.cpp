#include "korvexa/files/log/log_reader.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "korvexa/catalogue/item_lists.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/files/config/config_redraw.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_passes.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "korvexa/pages/graphs/graph_pages.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

constexpr long kRecordLimit = 99999;
constexpr int kMinInterval = 10;      // ms
constexpr int kMaxInterval = 60000;

// Round half to even, as the program's conversions do.
double roundEven(double v) {
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return r;
}

int32_t toLong(const QString& text) {
    const double v = kx::val(text);
    if (v < -2147483648.0 || v > 2147483647.0) kx::raise(kx::vbErrOverflow);
    return int32_t(v);
}

bool inCatalogue(const QString& code) {
    const long n = long(pidcnt);
    for (long c = 0; c < n && c < LogData::kColumns; ++c)
        if (logpidarr[c][0] == code) return true;
    return false;
}

// Empties a gauge slot: its item, texts and kind, its "?" button and dials.
void clearGaugeSlot(form1& f, const ItemRef& item) {
    if (!item.clearItem()) return;
    const GaugeSlotView v = *GaugeSlotView::of(f, item.layout(), item.slot());
    v.clearTexts();
    *item.savedType() = 0;
    *item.gaugeType() = 0;
    for (int c = 0; c < kRecordTexts; ++c) item.cells()[c].clear();
    v.helpButton()->setEnabled(false);
    v.hideDials();
}

// The log's configuration on the pages.
void showLoadedPages(form1& f) {
    loadredraw::pageNames();
    loadredraw::gaugePages();
    for (int p = 0; p < kPages; ++p) {
        // In playback axis a of every graph page shows buffer column a.
        for (int page = 0; page < 5; ++page) graphitemrow[page][p] = p;
        GraphPageView::of(f, p)->graph()->setProperty(17, QVariant(false));
    }
    // The gauge page on show in its layout.
    int16_t previous = 0;
    f.SSTab2_Click(previous);
    loadredraw::redrawTables();
    // The "?" of a slot is on where the log's configuration put an item.
    for (int s = 0; s < kGauge4Slots; ++s) {
        const GaugeSlotView v = *GaugeSlotView::of(f, 4, s);
        v.setupButton()->setEnabled(true);
        // A slot with an item shows no value before the first record.
        if (!v.readout()->text().isEmpty() || !ItemRef::gauge(4, s)->code().isEmpty())
            kx::setVisible(v.helpButton(), true);
        v.setHelpEnabled(true);
    }
    for (int s = 0; s < kGauge8Slots; ++s) {
        const GaugeSlotView v = *GaugeSlotView::of(f, 8, s);
        v.setupButton()->setEnabled(true);
        v.setHelpEnabled(true);
    }
    for (int p = 0; p < kPages; ++p) {
        TablePageView::of(f, p)->setupButton()->setEnabled(true);
        GraphPageView::of(f, p)->setupButton()->setEnabled(true);
    }
    PlaybackBar(f).setEnabled(0, 4, true);
}

// A DOS log keeps the configuration in memory, in English units.
void prepareDosLog(form1& f) {
    for (int p = 0; p < kPages; ++p)
        for (int r = 0; r < kTableRows; ++r) tableengmet[p][r] = 1.0;
    for (int s = 0; s < kGauge4Slots; ++s) {
        gauge4engmet[s] = 1.0;
        graphengmet[s] = 1.0;
    }
    for (int s = 0; s < kGauge8Slots; ++s) gauge8engmet[s] = 1.0;
    for (int p = 0; p < kPages; ++p) {
        const GaugePageView page = *GaugePageView::of(f, p);
        TablePageView::of(f, p)->setPlaceholder(QString());
        page.slot(4, 0)->readout()->setText(QString());
        page.slot(8, 0)->readout()->setText(QString());
    }
}

// After reading a log that held entries: the playback clock, the record
// counter and the playback catalogue.
void afterReading(form1& f, const PlaybackRead& read) {
    f.Timer1->setInterval(playbackInterval(read));
    f.Label23->setText(QString::number(read.recordCount));
    f.Label21->setText(QStringLiteral("0"));
    if (read.recordCount < 1000) graphwidth = double(read.recordCount + 10);
    pidcnt = double(read.pidcnt);
    for (auto& row : logpidarr)
        for (auto& cell : row) cell.clear();
    for (long c = 0; c < read.pidcnt; ++c) {
        const std::optional<ParameterRecord> record =
            quorinClient().decodeRecord(1, toLong(logdata(c, 0)), true, toLong(logdata(c, 1)));
        logpidcnt += 1;
        const std::array<QString, 6> texts = record ? record->texts() : std::array<QString, 6>{};
        addItemListName(texts[2]);
        for (int i = 0; i < 6; ++i) logpidarr[c][i] = texts[i];
    }
    f.mnuLogToComma->setEnabled(true);
}

// The end of an opening: the graph pages rebuilt from the buffer, the first
// record shown, the playback bar ready.
void closingSteps(form1& f) {
    kx::ui().setMousePointer(kx::vbDefault);
    kx::unloadForm<Form15>();
    displaygraphs();
    f.Command5_Click(PlaybackBar::Begin);
    PlaybackBar bar(f);
    bar.setEnabled(0, 5, true);
    bar.setEnabled(PlaybackBar::Record, false);
    f.SSTab1->setTab(0);
    f.SSTab2->setTab(0);
    f.SSTab3->setTab(0);
    f.SSTab4->setTab(0);
}

}  // namespace

void raiseUnconvertible(const QString& path, long record, long entry, uint64_t value, const QString& what,
                        const uint64_t* code) {
    QString detail =
        QStringLiteral("record %1 (log entry %2) holds the %3 %4").arg(record).arg(entry).arg(what).arg(value);
    if (code) {
        // The item by its name when the control knows its code.
        std::optional<ParameterRecord> item;
        if (*code <= kMaxConvertible) item = quorinClient().decodeRecord(1, int32_t(*code), true, 0);
        detail += item && !item->name.isEmpty() ? QStringLiteral(" of %1 (item %2)").arg(item->name).arg(*code)
                                                : QStringLiteral(" of item %1").arg(*code);
    }
    detail += QStringLiteral(", beyond the largest number the control converts (%1)").arg(kMaxConvertible);
    kx::raiseWithDetail(kx::vbErrOverflow, kx::fileAndReason(path, detail));
}

qsizetype playableLogSize() {
    return maxConfigSectionSize() + qsizetype(kRecordLimit) * (LogData::kColumns + 1) * kLogEntrySize;
}

void readPlaybackEntries(const QByteArray& bytes, qsizetype pos, PlaybackRead& read, LogData& into,
                         const PageOrders& pages) {
    read = PlaybackRead{};
    into.reset(1);
    // The columns are the items of a whole pass, in their order; every pass
    // is a record of its values by their position in it.
    const PassOrder order = findPassOrder(bytes, pos, pages);
    read.pidcnt = std::min(long(order.codes.size()), long(LogData::kColumns));
    for (long c = 0; c < read.pidcnt; ++c) into.set(c, 0, order.codes[std::size_t(c)]);
    read.orderRecord = order.record;
    read.orderEntry = order.entry;
    auto timeOf = [&read](const LogEntry& e) {
        const double t = double(e.stamp) / 100.0;
        read.endTime = t;
        if (read.startTime == 0) read.startTime = roundEven(t);
    };
    // A record more, for a pass closed or a pass cut (none past the limit).
    auto nextRecord = [&read, &into](long record) {
        read.recordCount = record;
        if (record >= kRecordLimit) {
            read.tooLarge = true;
            return false;
        }
        into.grow(record);
        return true;
    };
    PassReader passes(bytes, pos, order.codes);
    for (bool reading = true; reading;) {
        const PassEvent& e = passes.next();
        switch (e.kind) {
            case PassEvent::Item:
                timeOf(e.entry);
                read.entries = e.number;
                if (e.column >= LogData::kColumns) {
                    // The buffer holds 51 items a pass: the rest of a longer
                    // pass is left out.
                    read.overlong = true;
                } else {
                    into.set(e.column, e.record, e.entry.raw);
                }
                break;
            case PassEvent::End:
                timeOf(e.entry);
                read.entries = e.number;
                reading = nextRecord(e.record + 1);
                break;
            case PassEvent::Cut: reading = nextRecord(e.record); break;
            case PassEvent::Partial:
                // A cut last entry is dropped; its time stamp, when whole, counts.
                if (e.fields >= 1) timeOf(e.entry);
                break;
            case PassEvent::Fault:
                read.fault = e.fault;
                reading = false;
                break;
            case PassEvent::Done: reading = false; break;
        }
    }
    into.shrink();
}

int playbackInterval(const PlaybackRead& read) {
    if (read.startTime == 0) return 150;
    // Times of day: a log that runs over midnight ends "before" it began.
    double seconds = read.endTime - read.startTime;
    if (seconds < 0) seconds += 86400.0;
    const double ms = roundEven(seconds / double(read.recordCount) * 1000.0);
    // A clock of 0 ms would never rest, one of minutes would seem stopped
    // (damaged time stamps).
    return int(std::clamp(ms, double(kMinInterval), double(kMaxInterval)));
}

void prunePagesToLog() {
    form1& f = theform1();
    for (int p = 0; p < kPages; ++p)
        for (int r = 0; r < kTableRows; ++r) {
            const ItemRef item = *ItemRef::table(p, r);
            if (item.code().isEmpty() || inCatalogue(item.code()) || !item.clearItem()) continue;
            TablePageView::of(f, p)->clearRow(r);
        }
    // A gauge item the log does not hold leaves its slot and its twin in the
    // other layout.
    for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
        for (int s = 0; s < layout * kPages; ++s) {
            const ItemRef item = *ItemRef::gauge(layout, s);
            if (item.code().isEmpty() || inCatalogue(item.code())) continue;
            clearGaugeSlot(f, item);
            if (const std::optional<ItemRef> twin = item.twin()) clearGaugeSlot(f, *twin);
        }
    }
    for (int p = 0; p < kPages; ++p)
        for (int a = 0; a < kGraphAxes; ++a) {
            // An axis without an item, or with one the log does not hold,
            // loses its name and unit.
            const ItemRef item = *ItemRef::graph(p, a);
            if (!item.code().isEmpty() && inCatalogue(item.code())) continue;
            if (!item.clearItem()) continue;
            graphunits[4 * p + a].clear();
        }
    // The Graph Configure dialog's rows follow: axes that lost their item
    // are switched off there.
    Form5& d = theForm5();
    d.fillFrom(d.page());
}

std::optional<LogImage> readCheckedLog(const QString& path, bool playback) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    LogImage log;
    const bool read = kx::trap(QStringLiteral("84 - "), [&] {
        // As much as playback can use is read at once; the entries are
        // walked in memory.
        log.bytes = kx::readRegularFile(path, playableLogSize(), &log.tooLarge);
    });
    if (!read) return std::nullopt;
    log.header = parseLogHeader(log.bytes, path);
    if (!log.header.dos) {
        if (!log.header.section.ok) {
            showInvalidConfiguration(path, log.header.section.fault);
            return std::nullopt;
        }
        if (!vinMatches(log.header.section.header.vin, f.lblVIN->text(), playback)) {
            kx::ui().msgBox(QStringLiteral("Configuration does not match vehicle"), kx::vbOKOnly,
                            QStringLiteral("Configuration file invalid"));
            return std::nullopt;
        }
    }
    // The entries, and every value the opening converts, before anything is
    // applied: a log the opening cannot take (a damaged header read out of
    // step, garbage in place of codes) is refused with the opening's error and
    // changes nothing.
    const bool entries = kx::trap(QStringLiteral("84 - "), [&] {
        readPlaybackEntries(log.bytes, log.header.entries, log.read, log.data, pagePassOrders(log.header));
        if (!log.read.fault.isEmpty())
            kx::raiseWithDetail(kx::vbErrInvalidFileFormat, kx::fileAndReason(path, log.read.fault));
        for (long c = 0; c < log.read.pidcnt; ++c) {
            // Column c is item c + 1 of the passes. Record 1 begins at log
            // entry 1: when its pass reached the item, the code and the first
            // value are in log entry c + 1; else the code is named where the
            // first whole pass has it.
            const uint64_t code = log.data.value(c, 0);
            const uint64_t raw = log.data.value(c, 1);
            const bool inRecord1 = raw != LogData::kNone;
            if (code > kMaxConvertible) {
                if (inRecord1) raiseUnconvertible(path, 1, c + 1, code, QStringLiteral("item code"));
                raiseUnconvertible(path, log.read.orderRecord, log.read.orderEntry + c, code,
                                   QStringLiteral("item code"));
            }
            if (inRecord1 && raw > kMaxConvertible)
                raiseUnconvertible(path, 1, c + 1, raw, QStringLiteral("raw value"), &code);
        }
    });
    if (!entries) return std::nullopt;
    if (log.read.entries == 0) {
        // Nothing to play: refused as a log that cannot be read is, so that
        // the log playing or the connection stays as it was.
        const qsizetype after = log.bytes.size() - log.header.entries;
        const QString reason =
            after == 0 ? QStringLiteral("it ends with its header, with no log entry")
                       : QStringLiteral("it ends %1 %2 after its header, inside its first log entry")
                             .arg(after)
                             .arg(after == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
        kx::ui().msgBox(QStringLiteral("Log file is empty, it will be closed.\n\n") + kx::fileAndReason(path, reason),
                        kx::vbOKOnly, QStringLiteral("Error"));
        return std::nullopt;
    }
    return log;
}

void OpenFile(const QString& FILE) {
    if (std::optional<LogImage> log = readCheckedLog(FILE, PlaybackMode)) OpenFile(FILE, *log);
}

void OpenFile(const QString& FILE, LogImage& log) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    const bool completed = kx::trap(QStringLiteral("84 - "), [&] {
        if (playfile.isEmpty()) playfile = FILE;
        logdata.reset(1);
        for (auto& row : logpidarr)
            for (auto& cell : row) cell.clear();
        f.mnuEnglishorMetric->setEnabled(true);
        f.mnuClearDTCandMIL->setEnabled(false);
        f.mnuDTCs->setEnabled(false);
        f.mnuDTCcodes->setEnabled(false);
        FileNum = 15;

        // The header was checked when the log was read: it is applied now.
        const LogHeader& header = log.header;
        ungetvin(header.section);
        quorinClient().GetVINfromVB(globVIN);
        if (header.dos) {
            prepareDosLog(f);
        } else {
            // The log's own pages only: the pages of a log played before it
            // go first (the body reader leaves a slot the log keeps empty
            // as it was).
            erasePageModel();
            readConfigBody(header.section, 4);
            showLoadedPages(f);
        }

        Form15& wait = theForm15();
        wait.setWindowTitle(QStringLiteral("Opening KXL File."));
        wait.Label3->setText(QStringLiteral("Opening Log File For Playback."));
        wait.Label4->setText(QStringLiteral("Please Wait...."));
        kx::ui().setMousePointer(kx::vbHourglass);
        wait.Show();
        f.delay(1);

        // The entries were read and checked with the header.
        logdata = std::move(log.data);
        const PlaybackRead& read = log.read;
        if (read.tooLarge || log.tooLarge)
            kx::ui().msgBox(QStringLiteral("Log file too large.  Only partially opened."), kx::vbOKOnly,
                            QStringLiteral("Log File"));
        if (read.overlong)
            kx::ui().msgBox(QStringLiteral("Log file holds passes of more than 51 items.  Only the first 51 "
                                           "items of each pass are played."),
                            kx::vbOKOnly, QStringLiteral("Log File"));
        afterReading(f, read);
        prunePagesToLog();
        closingSteps(f);
    });
    if (!completed) {
        kx::ui().setMousePointer(kx::vbDefault);
        kx::unloadForm<Form15>();
    }
}

}  // namespace korvexa
