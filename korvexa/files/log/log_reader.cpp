#include "korvexa/files/log/log_reader.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <cfenv>
#include <cmath>

#include "common/quorin_ids.h"
#include "korvexa/connection/connection_state.h"
#include "korvexa/connection/quorin_calls.h"
#include "korvexa/connection/trouble_forms.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/files/config/config_redraw.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_state.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/graphs/graphs_model.h"
#include "korvexa/pages/tables/tables_model.h"
#include "korvexa/shell/form1.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

using namespace quorin_ids;

namespace {

constexpr long kRecordLimit = 99999;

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

void clearGauge4(form1& f, int s) {
    f.Label9[s]->setText(QString());
    f.Label3[s]->setText(QString());
    gauge4items[s][0].clear();
    gauge4items[s][1].clear();
    gauge4savetype[s] = 0;
    gauge4type[s] = 0;
    for (auto& c : gauge4cells[s]) c.clear();
    f.Command6[s]->setEnabled(false);
    kx::setVisible(f.Tachometer[s], false);
    kx::setVisible(f.Temperature[s], false);
    kx::setVisible(f.Speedometer[s], false);
    kx::setVisible(f.MultiPurpose[s], false);
}

void clearGauge8(form1& f, int s) {
    f.Label10[s]->setText(QString());
    f.Label4[s]->setText(QString());
    gauge8items[s][0].clear();
    gauge8items[s][1].clear();
    gauge8savetype[s] = 0;
    gauge8type[s] = 0;
    for (auto& c : gauge8cells[s]) c.clear();
    f.Command7[s]->setEnabled(false);
    kx::setVisible(f.Tach2[s], false);
    kx::setVisible(f.temp2[s], false);
    kx::setVisible(f.Speed2[s], false);
    kx::setVisible(f.Multi2[s], false);
}

// Steps 8.4 to 8.7: the log's configuration on the pages.
void showLoadedPages(form1& f) {
    loadredraw::pageNames();
    for (int p = 0; p < 5; ++p) {
        if (GaugesPerPage[p] != 4) loadredraw::display8gauge(p);
        else loadredraw::display4gauge(4 * p, 4 * p + 3);
        f.gaugeCountBox(p)->setCurrentText(QString::number(GaugesPerPage[p]));
        // In playback axis a of every graph page shows buffer column a.
        for (int g = 0; g < 5; ++g) graphitemrow[g][p] = p;
        f.Pesgoa1[p]->setProperty(17, QVariant(false));
    }
    for (int p = 0; p < 5; ++p) loadredraw::displaytablearray(p);
    for (int i = 0; i < 20; ++i) {
        f.Command1[i]->setEnabled(true);
        if (!f.Label9[i]->text().isEmpty()) kx::setVisible(f.Command6[i], true);
    }
    for (int i = 0; i < 40; ++i) {
        f.Command2[i]->setEnabled(true);
        if (!f.Label10[i]->text().isEmpty()) f.Command7[i]->setEnabled(true);
    }
    for (int i = 0; i < 5; ++i) {
        f.Command3[i]->setEnabled(true);
        f.Command4[i]->setEnabled(true);
        f.Command5[i]->setEnabled(true);
    }
}

// Step 7: a DOS log keeps the configuration in memory, in English units.
void prepareDosLog(form1& f) {
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r) tableengmet[p][r] = 1.0;
    for (int s = 0; s < 20; ++s) {
        gauge4engmet[s] = 1.0;
        graphengmet[s] = 1.0;
    }
    for (int s = 0; s < 40; ++s) gauge8engmet[s] = 1.0;
    for (int p = 0; p < 5; ++p) {
        f.MSHFlexGrid1[2 * p]->setTextMatrix(0, 0, QString());
        f.Label9[4 * p]->setText(QString());
        f.Label10[8 * p]->setText(QString());
    }
}

// Steps 11.1 to 11.6 on a log that held entries.
void afterReading(form1& f, const PlaybackRead& read) {
    f.Timer1->setInterval(playbackInterval(read));
    f.Label23->setText(QString::number(read.recordCount));
    f.Label21->setText(QStringLiteral("0"));
    if (read.recordCount < 1000) graphwidth = double(read.recordCount + 10);
    pidcnt = double(read.pidcnt);
    for (auto& row : logpidarr)
        for (auto& cell : row) cell.clear();
    for (long c = 0; c < read.pidcnt; ++c) {
        if (logdata(c, 1).isEmpty()) logdata(c, 1) = QStringLiteral("0");
        QStringList record;
        quorinRecord(1, toLong(logdata(c, 0)), toLong(logdata(c, 1)), record);
        logpidcnt += 1;
        for (int i = 0; i < 6; ++i) logpidarr[c][i] = i < record.size() ? record[i] : QString();
    }
    f.mnuLogToComma->setEnabled(true);
}

// Step 13.
void closingSteps(form1& f) {
    kx::ui().setMousePointer(kx::vbDefault);
    kx::unloadForm<Form15>();
    for (int i = 0; i <= 5; ++i) f.Command5[i]->setEnabled(true);
    f.Command5[6]->setEnabled(false);
    f.SSTab1->setTab(0);
    f.SSTab2->setTab(0);
    f.SSTab3->setTab(0);
    f.SSTab4->setTab(0);
}

}  // namespace

void readPlaybackEntries(const QByteArray& bytes, qsizetype pos, PlaybackRead& read) {
    read = PlaybackRead{};
    logdata.reset(1);
    long column = 0;
    while (pos < bytes.size()) {
        LogEntry e;
        const int fields = readLogEntryAt(bytes, pos, e);
        if (fields >= 1) {
            const double t = double(e.stamp) / 100.0;
            read.endTime = t;
            if (read.startTime == 0) read.startTime = roundEven(t);
        }
        if (fields < 3) break;  // a cut last entry is dropped
        if (e.code == 0) {
            read.pidcnt = column;
            column = 0;
            ++read.recordCount;
            if (read.recordCount >= kRecordLimit) {
                read.tooLarge = true;
                ++read.entries;
                break;
            }
            logdata.grow(read.recordCount);
        } else {
            // A pass of more than 51 entries: error 9, as indexing the buffer.
            kx::subscript(column, 0, LogData::kColumns - 1);
            if (logdata(column, 0).isEmpty()) {
                logdata(column, 0) = QString::number(e.code);
                if (read.recordCount == 1) logdata(column, 1) = QString::number(e.raw);
            } else {
                logdata(column, read.recordCount) = QString::number(e.raw);
            }
            ++column;
        }
        ++read.entries;
    }
}

int playbackInterval(const PlaybackRead& read) {
    if (read.startTime == 0) return 150;
    const double ms = std::fabs(read.endTime - read.startTime) / double(read.recordCount) * 1000.0;
    // Time stamps out of any clock's range (a damaged file) give an interval
    // the timer cannot take.
    if (!(ms < 2147483647.0)) kx::raise(kx::vbErrInvalidPropertyValue);
    return int(roundEven(ms));
}

void prunePagesToLog() {
    form1& f = theform1();
    for (int p = 0; p < 5; ++p)
        for (int r = 0; r < 26; ++r) {
            if (tableitems[p][r][0].isEmpty() || inCatalogue(tableitems[p][r][0])) continue;
            kx::MSHFlexGrid* grid = f.MSHFlexGrid1[r < 13 ? 2 * p : 2 * p + 1];
            grid->setTextMatrix(r % 13, 0, QString());
            grid->setTextMatrix(r % 13, 1, QString());
            tableitems[p][r][0].clear();
            tableitems[p][r][1].clear();
        }
    for (int s = 0; s < 20; ++s) {
        if (gauge4items[s][0].isEmpty() || inCatalogue(gauge4items[s][0])) continue;
        clearGauge4(f, s);
        clearGauge8(f, s + 4 * (s / 4));
    }
    for (int s = 0; s < 40; ++s) {
        if (gauge8items[s][0].isEmpty() || inCatalogue(gauge8items[s][0])) continue;
        clearGauge8(f, s);
        const int p = s / 8;
        if (s - 8 * p < 4) clearGauge4(f, 4 * p + (s - 8 * p));
    }
    for (int p = 0; p < 5; ++p)
        for (int a = 0; a < 4; ++a) {
            const QString& code = graphitems[p][a][0];
            if (!code.isEmpty() && inCatalogue(code)) continue;
            if (!code.isEmpty()) {
                graphitems[p][a][0].clear();
                graphitems[p][a][1].clear();
            }
            graphnames[4 * p + a].clear();
            graphunits[4 * p + a].clear();
        }
}

void OpenFile(const QString& FILE) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    const bool completed = kx::trap(QStringLiteral("84 - "), [&] {
        if (exportreopen) {
            prunePagesToLog();
            return;
        }
        if (playfile.isEmpty()) playfile = FILE;
        logdata.reset(1);
        for (auto& row : logpidarr)
            for (auto& cell : row) cell.clear();
        f.mnuEnglishorMetric->setEnabled(true);
        f.mnuClearDTCandMIL->setEnabled(false);
        f.mnuDTCs->setEnabled(false);
        f.mnuDTCcodes->setEnabled(false);

        // The whole file is read at once; the entries are walked in memory.
        QFile file(FILE);
        if (!file.open(QIODevice::ReadOnly)) kx::raise(kx::vbErrFileNotFound);
        const QByteArray bytes = file.readAll();
        file.close();
        cfgsource = FILE;
        FileNum = 15;

        const LogHeader header = parseLogHeader(bytes, cfgsource);
        cfgsource.clear();
        ungetvin(header.section);
        callQuorin(DISPID_GetVINfromVB, {kxauto::argText(globVIN.toStdU16String())});
        if (header.dos) {
            prepareDosLog(f);
        } else {
            if (!ConfigValid) {
                kx::ui().msgBox(kInvalidConfigMessage, kx::vbOKOnly,
                                QStringLiteral("Configuration file invalid"));
                return;
            }
            if (!ConfigVinMatch) {
                kx::ui().msgBox(QStringLiteral("Configuration does not match vehicle"), kx::vbOKOnly,
                                QStringLiteral("Configuration file invalid"));
                return;
            }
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

        // A run-time error here keeps what was read and ends the opening.
        PlaybackRead read;
        readPlaybackEntries(bytes, header.entries, read);
        if (read.tooLarge)
            kx::ui().msgBox(QStringLiteral("Log file too large.  Only partially opened."), kx::vbOKOnly,
                            QStringLiteral("Log File"));
        if (read.entries == 0) {
            kx::ui().msgBox(QStringLiteral("Log file is empty, it will be closed."), kx::vbOKOnly,
                            QStringLiteral("Error"));
            kx::ui().setMousePointer(kx::vbDefault);
            f.lbllogname->setText(QString());
            for (int i = 0; i <= 6; ++i) f.Command5[i]->setEnabled(false);
            kx::unloadForm<Form15>();
            return;
        }
        afterReading(f, read);
        prunePagesToLog();
        closingSteps(f);
    });
    if (!completed) {
        kx::ui().setMousePointer(kx::vbDefault);
        kx::unloadForm<Form15>();
    } else if (exportreopen) {
        closingSteps(f);
    }
}

}  // namespace korvexa
