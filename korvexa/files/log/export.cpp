#include "korvexa/files/log/export.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "korvexa/connection/trouble_forms.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/files/log/log_state.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/form6.h"
#include "korvexa/shell/quorin_client.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

int32_t toLong(uint64_t v) {
    if (v > 2147483647u) kx::raise(kx::vbErrOverflow);
    return int32_t(v);
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Reading the log header: the configuration section is loaded into the pages
// (left uncleared), a DOS log has none. False when it is refused.
bool readExportHeader(const QByteArray& log, const QString& path, qsizetype& entries) {
    FileNum = 1;
    cfgsource = path;
    const LogHeader header = parseLogHeader(log, cfgsource);
    cfgsource.clear();
    ungetvin(header.section);
    entries = header.entries;
    if (header.dos) return true;
    if (!ConfigValid) {
        kx::ui().msgBox(kInvalidConfigMessage, kx::vbOKOnly, QStringLiteral("Configuration file invalid"));
        return false;
    }
    if (!ConfigVinMatch) {
        kx::ui().msgBox(QStringLiteral("Configuration does not match vehicle"), kx::vbOKOnly,
                        QStringLiteral("Configuration file invalid"));
        return false;
    }
    exporting = true;
    readConfigBody(header.section, 4);
    exporting = false;
    return true;
}

// The control's record in scale-only mode; empty texts when it delivers none.
ParameterRecord decoded(int32_t units, int32_t code, int32_t raw) {
    return quorinClient().decodeRecord(units, code, true, raw).value_or(ParameterRecord{});
}

}  // namespace

QString csvSeconds(double seconds) {
    QString t = QString::number(seconds, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return QLatin1Char(' ') + t + QLatin1Char(' ');
}

bool buildCsv(const QByteArray& log, const QString& path, QByteArray& out) {
    int metric[31] = {};  // metric-column flag per item position 1 to 30
    qsizetype pos = 0;
    if (!readExportHeader(log, path, pos)) return false;

    // Header line from the first pass.
    int a = 0;
    for (;;) {
        LogEntry e;
        if (readLogEntryAt(log, pos, e) < 3 || e.code == 0) break;
        const ParameterRecord english = decoded(1, toLong(e.code), 0);
        ++a;
        out += utf8(QStringLiteral("Time Stamp(Seconds),") + english.name + QLatin1Char('(') + english.unit +
                    QStringLiteral("),"));
        const ParameterRecord metricRec = decoded(0, toLong(e.code), 1);
        int& flag = kx::at(metric, a);
        flag = metricRec.unit == english.unit ? 0 : 1;
        if (flag == 1) out += utf8(metricRec.name + QLatin1Char('(') + metricRec.unit + QStringLiteral("),"));
    }
    out += "\r\n";

    // Data lines, reading the log from its start again.
    if (!readExportHeader(log, path, pos)) return false;
    int item = 0;
    for (;;) {
        LogEntry e;
        if (readLogEntryAt(log, pos, e) < 3) break;
        if (e.code == 0) {
            out += "\r\n";
            item = 0;
            continue;
        }
        ++item;
        const int32_t code = toLong(e.code);
        const int32_t raw = toLong(e.raw);
        const ParameterRecord english = decoded(1, code, raw);
        out += utf8(csvSeconds(double(e.stamp) / 100.0) + QLatin1Char(',') + english.value + QLatin1Char(','));
        if (kx::at(metric, item) == 1) out += utf8(decoded(0, code, raw).value + QLatin1Char(','));
    }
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
        const bool cancelError = d.CancelError;
        d.CancelError = true;
        try {
            d.ShowSave();
        } catch (...) {
            d.CancelError = cancelError;
            throw;
        }
        d.CancelError = cancelError;
        output = d.FileName;
    });
    if (!chosen || output.isEmpty()) return;
    // Writing over the log would empty it before it is read.
    const QFileInfo outInfo(output), logInfo(path);
    if (outInfo.exists() && logInfo.exists() &&
        outInfo.canonicalFilePath() == logInfo.canonicalFilePath())
        return;

    Form15& wait = theForm15();
    wait.setWindowTitle(QStringLiteral("Exporting to CSV"));
    wait.Label3->setText(QStringLiteral("Exporting log file to CSV file."));
    kx::ui().setMousePointer(kx::vbHourglass);
    wait.Show();
    f.delay(1);

    QFile csv(output);
    QByteArray text;
    bool written = false;
    kx::trap(QStringLiteral("M3 - 12 - "), [&] {
        QFile logFile(path);
        if (!logFile.open(QIODevice::ReadOnly)) kx::raise(kx::vbErrFileNotFound);
        const QByteArray log = logFile.readAll();
        logFile.close();
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) kx::raise(kx::vbErrPathFileAccess);
        const bool ok = buildCsv(log, path, text);
        csv.write(text);
        written = true;
        csv.close();
        if (!ok) return;
        exportreopen = true;
        OpenFile(playfile);
        exportreopen = false;
    });
    exporting = false;
    exportreopen = false;
    // A started file keeps what was written before an error.
    if (csv.isOpen()) {
        if (!written) csv.write(text);
        csv.close();
    }
    kx::unloadForm<Form15>();
    kx::ui().setMousePointer(kx::vbDefault);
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
