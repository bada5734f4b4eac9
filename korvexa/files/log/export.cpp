#include "korvexa/files/log/export.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_passes.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// Where the export reads in the log: the record (pass) and the entry, both
// counted from 1, so that what it cannot convert is named.
struct Place {
    const QString& path;
    long record = 1;
    long entry = 0;
};

// The item code of an entry as the control takes it.
int32_t codeOf(const Place& at, const LogEntry& e) {
    if (e.code > kMaxConvertible) raiseUnconvertible(at.path, at.record, at.entry, e.code, QStringLiteral("item code"));
    return int32_t(e.code);
}

// The raw value of an entry as the control takes it.
int32_t rawOf(const Place& at, const LogEntry& e) {
    if (e.raw > kMaxConvertible) {
        const uint64_t code = e.code;
        raiseUnconvertible(at.path, at.record, at.entry, e.raw, QStringLiteral("raw value"), &code);
    }
    return int32_t(e.raw);
}

// Refuses an entry that no recording writes, naming where it is.
void checkEntry(const Place& at, const LogEntry& e, int fields) {
    const QString fault = logEntryFault(e, fields);
    if (!fault.isEmpty())
        kx::raiseWithDetail(kx::vbErrInvalidFileFormat,
                            kx::fileAndReason(at.path, QStringLiteral("record %1 (log entry %2) ")
                                                           .arg(at.record)
                                                           .arg(at.entry) +
                                                           fault));
}

// The metric-column flag of an item position: 30 positions a pass.
int& metricFlag(int (&flags)[31], int position, const Place& at) {
    if (position > 30)
        kx::raiseWithDetail(kx::vbErrSubscript,
                            kx::fileAndReason(at.path, QStringLiteral("record %1 (log entry %2) holds item %3 of its "
                                                                      "pass; the export takes 30 items a pass")
                                                           .arg(at.record)
                                                           .arg(at.entry)
                                                           .arg(position)));
    return flags[position];
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Checks the log header as the playback opening does, on a copy of its own:
// the pages, the VIN shown and the control are left as they are. A DOS log
// has no configuration section. False when it is refused (its message shown).
// moduleInfo, when given, receives the log's module information ("" for a log
// without it).
bool readExportHeader(const QByteArray& log, const QString& path, qsizetype& entries,
                      QString* moduleInfo = nullptr, PageOrders* pages = nullptr) {
    const LogHeader header = parseLogHeader(log, path);
    entries = header.entries;
    if (pages) *pages = pagePassOrders(header);
    if (moduleInfo) {
        const ConfigHeader& h = header.section.header;
        // The control keeps at most 31 characters.
        *moduleInfo = !header.dos && h.hasModuleInfo ? h.moduleInfo.left(31) : QString();
    }
    if (header.dos) return true;
    if (!header.section.ok) {
        showInvalidConfiguration(path, header.section.fault);
        return false;
    }
    if (!vinMatches(header.section.header.vin, theform1().lblVIN->text(), PlaybackMode)) {
        kx::ui().msgBox(QStringLiteral("Configuration does not match vehicle"), kx::vbOKOnly,
                        QStringLiteral("Configuration file invalid"));
        return false;
    }
    return true;
}

// Some conversions read the module information the control holds at every
// decoding. While this lives, the control holds the log's own (none for a log
// without it), so that the export of a log is the same whatever car or log
// the control knew before; then the control gets back what it held. Nothing
// yields in between, so no live poll decodes with the log's.
class LogModuleInfo {
public:
    explicit LogModuleInfo(const QString& info) {
        ResultList list;
        quorinClient().quietly().GetModuleInfo(list);
        const std::vector<QString> items = list.items();
        if (!items.empty()) held_ = items.front();
        quorinClient().GetmoduleInfoFromVB(info);
    }
    ~LogModuleInfo() { quorinClient().GetmoduleInfoFromVB(held_); }
    LogModuleInfo(const LogModuleInfo&) = delete;
    LogModuleInfo& operator=(const LogModuleInfo&) = delete;

private:
    QString held_;
};

// The control's record in scale-only mode; empty texts when it delivers none.
ParameterRecord decoded(int32_t units, int32_t code, int32_t raw) {
    return quorinClient().decodeRecord(units, code, true, raw).value_or(ParameterRecord{});
}

// The value texts of (units, code, raw) decoded during one export, in UTF-8.
// A scale-only decoding depends on its arguments alone, so each is asked of the
// control once. An open-addressing table of keys and text positions in one
// arena, held to a bound: once half full it starts again empty. A text handed
// out stays valid until the next call.
class ValueTexts {
public:
    ValueTexts() : slots_(kFirstSlots) {}

    QByteArrayView text(int32_t units, int32_t code, int32_t raw) {
        // The export decodes codes and raw values of 0 to 2^31 - 1 only, so the
        // top bit is free for the units (1 English, any other value metric).
        const uint64_t key = (uint64_t(uint32_t(code)) << 32 | uint32_t(raw)) | (units == 1 ? 0 : 1ull << 63);
        std::size_t i = find(key);
        if (slots_[i].at != kFree) return QByteArrayView(arena_.constData() + slots_[i].at, slots_[i].size);
        if (2 * (count_ + 1) > slots_.size()) {
            if (slots_.size() < kMaxSlots) {
                grow();
            } else {
                std::fill(slots_.begin(), slots_.end(), Slot{});
                arena_.clear();
                count_ = 0;
            }
            i = find(key);
        }
        const QByteArray t = decoded(units, code, raw).value.toUtf8();
        slots_[i] = Slot{key, uint32_t(arena_.size()), uint32_t(t.size())};
        arena_.append(t);
        ++count_;
        return QByteArrayView(arena_.constData() + slots_[i].at, t.size());
    }

private:
    static constexpr uint32_t kFree = 0xFFFFFFFFu;
    struct Slot {
        uint64_t key = 0;
        uint32_t at = kFree;  // position in the arena; kFree for an empty slot
        uint32_t size = 0;
    };
    static constexpr std::size_t kFirstSlots = 1u << 12;
    static constexpr std::size_t kMaxSlots = 1u << 19;

    // The slot that holds key, or the free slot where it goes.
    std::size_t find(uint64_t key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;; i = (i + 1) & mask)
            if (slots_[i].at == kFree || slots_[i].key == key) return i;
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.at != kFree) slots_[find(s.key)] = s;
    }

    std::vector<Slot> slots_;
    QByteArray arena_;
    std::size_t count_ = 0;
};

// The export's text on its way out: kept whole for a caller that wants it, or
// handed to the file in large pieces (the rest by flush()).
class CsvText {
public:
    explicit CsvText(QByteArray& whole) : buf_(whole) {}
    explicit CsvText(kx::NewFile& file) : buf_(own_), file_(&file) { own_.reserve(kPiece + 4096); }
    CsvText(const CsvText&) = delete;
    CsvText& operator=(const CsvText&) = delete;

    void add(QByteArrayView b) { more(b.data(), b.size()); }
    void add(const QByteArray& b) { more(b.constData(), b.size()); }
    void add(const char* text) { more(text, qsizetype(std::strlen(text))); }
    void add(char c) { more(&c, 1); }
    // What is held goes to the file (nothing when the text is kept whole).
    void flush() {
        if (!file_ || own_.isEmpty()) return;
        file_->write(own_);
        own_.clear();
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;
    void more(const char* p, qsizetype n) {
        buf_.append(p, n);
        if (file_ && own_.size() >= kPiece) flush();
    }
    QByteArray own_;
    QByteArray& buf_;
    kx::NewFile* file_ = nullptr;
};

// A time stamp as csvSeconds writes it, straight from its hundredths (a
// stamp checkEntry let through: at most a day's).
void addSeconds(CsvText& out, uint64_t stamp) {
    char buf[32];
    char* p = buf + sizeof buf;
    const unsigned frac = unsigned(stamp % 100);
    *--p = ' ';
    if (frac != 0) {
        if (frac % 10 != 0) *--p = char('0' + frac % 10);
        *--p = char('0' + frac / 10);
        *--p = '.';
    }
    uint64_t whole = stamp / 100;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    *--p = ' ';
    out.add(QByteArray::fromRawData(p, qsizetype(buf + sizeof buf - p)));
}

// Writes the export of a log's bytes, read under the log's own path.
bool writeCsv(const QByteArray& log, const QString& path, CsvText& out) {
    int metric[31] = {};  // metric-column flag per item position 1 to 30
    qsizetype pos = 0;
    QString moduleInfo;
    PageOrders pages;
    if (!readExportHeader(log, path, pos, &moduleInfo, &pages)) return false;
    const LogModuleInfo decodingWith(moduleInfo);

    // The columns of every line: the items of a whole pass, in their order,
    // as playback takes them (the first pass, or the whole pass at its end
    // when passes cut before it ran into it; the header's pages tell where
    // the entries cannot).
    const PassOrder order = findPassOrder(log, pos, pages);

    // Header line from the first pass's entries that hold that order.
    Place at{path};
    int a = 0;
    for (;;) {
        LogEntry e;
        ++at.entry;
        if (at.entry >= order.entry) at.record = order.record;
        const int fields = readLogEntryAt(log, pos, e);
        checkEntry(at, e, fields);
        if (fields < 3 || e.code == 0) break;
        if (at.entry < order.entry) continue;
        const ParameterRecord english = decoded(1, codeOf(at, e), 0);
        ++a;
        out.add(utf8(QStringLiteral("Time Stamp(Seconds),") + english.name + QLatin1Char('(') + english.unit +
                     QStringLiteral("),")));
        const ParameterRecord metricRec = decoded(0, codeOf(at, e), 1);
        int& flag = metricFlag(metric, a, at);
        flag = metricRec.unit == english.unit ? 0 : 1;
        if (flag == 1) out.add(utf8(metricRec.name + QLatin1Char('(') + metricRec.unit + QStringLiteral("),")));
    }
    out.add("\r\n");

    // Data lines, reading the log from its start again: a line a pass, a pass
    // cut without an end of pass (the live loop halted in it) included. No
    // line holds more columns than the header names.
    if (!readExportHeader(log, path, pos)) return false;
    ValueTexts values;
    PassReader passes(log, pos, order.codes);
    for (;;) {
        const PassEvent& e = passes.next();
        if (e.kind == PassEvent::Done) break;
        if (e.kind == PassEvent::Partial) continue;
        if (e.kind == PassEvent::Fault)
            kx::raiseWithDetail(kx::vbErrInvalidFileFormat, kx::fileAndReason(path, e.fault));
        if (e.kind == PassEvent::End || e.kind == PassEvent::Cut) {
            out.add("\r\n");
            continue;
        }
        at.record = e.record;
        at.entry = e.number;
        const int32_t code = codeOf(at, e.entry);
        const int32_t raw = rawOf(at, e.entry);
        const QByteArrayView english = values.text(1, code, raw);
        addSeconds(out, e.entry.stamp);
        out.add(',');
        out.add(english);
        out.add(',');
        if (metric[e.column + 1] == 1) {
            out.add(values.text(0, code, raw));
            out.add(',');
        }
    }
    return true;
}

}  // namespace

QString csvSeconds(double seconds) {
    QString t = QString::number(seconds, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return QLatin1Char(' ') + t + QLatin1Char(' ');
}

bool buildCsv(const QByteArray& log, const QString& path, QByteArray& out) {
    CsvText text(out);
    return writeCsv(log, path, text);
}

bool writeCsvFile(const QByteArray& log, const QString& path, kx::NewFile& file) {
    CsvText text(file);
    if (!writeCsv(log, path, text)) return false;
    text.flush();
    return true;
}

void exportcsv(const QString& path) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    kx::CommonDialog& d = theForm6().CommonDialog1;
    QString output;
    // Cancel, or any error of the dialog, ends the export without a message.
    const bool chosen = kx::trapSilently([&] {
        d.Flags = 2;
        d.Filter = QStringLiteral("Comma Delimted (*.csv)|*.csv");
        d.FilterIndex = 2;
        if (d.FileTitle.size() < 4) kx::raise(kx::vbErrInvalidCall);
        d.FileName = d.FileTitle.left(d.FileTitle.size() - 4);
        // A name without an extension is written as a comma-delimited file.
        const kx::DefaultExtension ext(d, QStringLiteral("csv"));
        d.ShowSaveCancelRaises();
        output = d.FileName;
    });
    if (!chosen || output.isEmpty()) return;
    // The output is a regular file or a new one, and never the log itself,
    // whatever name or link leads to it: writing there would lose the log.
    kx::VbError refusal(0);
    const bool allowed = kx::trapSilently(
        [&] {
            if (kx::sameFile(output, path))
                kx::raiseFileRefusal(output, QStringLiteral("is the log being exported (%1)").arg(path));
            kx::checkOutputFile(output);
        },
        &refusal);
    if (!allowed) {
        kx::showStandardError(QStringLiteral("M3 - 12 - "), refusal);
        return;
    }

    // Only a regular file, and only as much as playback can use. A log that
    // cannot be read, or whose header is refused, is told at once (with no
    // progress window) and leaves no output file behind.
    bool tooLarge = false;
    QByteArray log;
    qsizetype entries = 0;
    bool accepted = false;
    kx::trap(QStringLiteral("M3 - 12 - "), [&] {
        log = kx::readRegularFile(path, playableLogSize(), &tooLarge);
        accepted = readExportHeader(log, path, entries);
    });
    if (!accepted) return;

    Form15& wait = theForm15();
    wait.setWindowTitle(QStringLiteral("Exporting to CSV"));
    wait.Label3->setText(QStringLiteral("Exporting log file to CSV file."));
    kx::ui().setMousePointer(kx::vbHourglass);
    wait.Show();
    f.delay(1);
    // The export goes to a new file put in place once it is whole: one that
    // fails leaves no part of it behind, and the file of that name as it was.
    kx::VbError error(0);
    bool written = false;
    const bool converted = kx::trapSilently(
        [&] {
            kx::NewFile csv(output);
            if (!writeCsvFile(log, path, csv)) return;
            csv.commit();
            written = true;
        },
        &error);
    // The progress window goes before the export tells anything: a box of the
    // export never stands over it.
    kx::unloadForm<Form15>();
    kx::ui().setMousePointer(kx::vbDefault);
    if (!converted) kx::showStandardError(QStringLiteral("M3 - 12 - "), error);
    // The export holds the passes that playback holds; the user is told that
    // the rest of the file was left out.
    else if (written && tooLarge)
        kx::ui().msgBox(QStringLiteral("Log file too large.  Only partially opened."), kx::vbOKOnly,
                        QStringLiteral("Log File"));
}

void form1::mnuLogToComma_Click() {
    if (!lbllogname->text().isEmpty()) {
        exportcsv(playfile);
    } else {
        kx::ui().msgBox(QStringLiteral("No LOG file currently open"), kx::vbOKOnly,
                        QStringLiteral("No LOG file open"));
    }
}

}  // namespace korvexa
