#include "korvexa/files/log/playback.h"

#include <QAction>
#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/form20.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/playback_display.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/graphs/graph_playback.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

const QString kLogTitle = QStringLiteral("LOG File");
const QString kAtEnd = QStringLiteral("You are at the end of the file");
const QString kAtBeginning = QStringLiteral("You are at the beginning of the file");
// Light cyan (red 0, green 255, blue 255) as the graph control takes colours.
constexpr int kMarkerColour = 0xFFFF00;
constexpr int kMarkerKind = 5;

void setMarker(int page, double position) {
    kx::Pesgoa* g = GraphPageView::of(page)->graph();
    const QVariantList first{0};
    g->setProperty(kx::DISPID_PESGOA_MarkerX, first, position);
    g->setProperty(kx::DISPID_PESGOA_MarkerStyle, first, kMarkerKind);
    g->setProperty(kx::DISPID_PESGOA_MarkerColor, first, kMarkerColour);
}

// The pages after a move of the current record.
void redrawRecord() {
    playtables();
    play4gauges();
    play8gauges();
}

void refuse(const QString& text) { kx::ui().msgBox(text, kx::vbOKOnly, kLogTitle); }

bool namedKxl(const QString& title) { return title.right(3).toUpper() == QLatin1String("KXL"); }

}  // namespace

QString scratchConfigPath() { return kx::programFolder() + QStringLiteral("/file0001.swp"); }

void switchToPlayback(const QString& path, const QString& title) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    const bool wasConnected = vehicleSession();
    // The log is read and checked before anything switches: one that cannot
    // be read or is refused leaves the program as it was, connected or
    // playing the log open before.
    std::optional<LogImage> log = readCheckedLog(path, true);
    if (!log) {
        if (wasConnected) switchdeclined = true;
        return;
    }
    auto body = [&] {
        haltflag = true;
        if (wasConnected) {
            f.connected_DblClick();
            endRecording();
            haltflag = true;
            if (kx::isLoaded<Form20>()) theForm20().Hide();
            currec = 0;
            theForm6().CommonDialog1.FilterIndex = 1;
            // The realtime set-up, for the next connect. A failed save leaves
            // the current configuration named, so that connect does not load
            // a scratch file that was never written.
            kx::VbError error(0);
            if (!saveConfigFile(scratchConfigPath(), &error)) throw error;
            f.CFGfile = scratchConfigPath();
        }
        quorinClient().PlayBack(1);
        PlaybackMode = true;
        currec = 0;
        f.exitbool = false;
        kx::setEnabled({f.mnuOpenCFG, f.mnuNewConfig, f.mnuSaveCFG}, false);
        if (namedKxl(title)) f.lbllogname->setText(title);
        playfile = path;
        // Connected, the recording just ended may have added to the log.
        if (wasConnected) OpenFile(path);
        else OpenFile(path, *log);
        if (wasConnected) {
            PlaybackBar bar(f);
            bar.setEnabled(0, 5, true);
            bar.setEnabled(PlaybackBar::Record, false);
            haltflag = true;
        } else {
            haltflag = false;
        }
    };
    if (wasConnected) {
        kx::trap(QStringLiteral("20 - 1 - "), body);
    } else if (!kx::trapSilently(body)) {
        // A failure ends the command quietly, the configuration menus usable.
        kx::setEnabled({f.mnuOpenCFG, f.mnuNewConfig, f.mnuSaveCFG}, true);
        haltflag = false;
    }
}

void form1::mnuOpenLOG_Click() {
    kx::HandlerScope scope(this);
    QString path;
    QString title;
    const bool skip = skipopendialog;
    skipopendialog = false;
    if (skip) {
        // The go-to-beginning button: the log recorded last, without a dialog.
        path = LOGPath;
        title = QFileInfo(LOGPath).fileName();
    } else {
        // Nothing changes until a log has been chosen: a Cancel leaves the
        // live data or the playback running as they were.
        kx::CommonDialog& d = theForm6().CommonDialog1;
        const bool picked = kx::trapSilently([&] {
            d.Filter = QStringLiteral("Korvexa\u00AE Log File (*.kxl)|*.kxl");
            d.FilterIndex = 1;
            d.FileName = kx::Trim(lbllogname->text());
            d.Flags = 42;
            d.ShowOpenCancelRaises();
            path = d.FileName;
            title = d.FileTitle;
        });
        if (!picked) return;
    }
    if (!vehicleSession()) {
        switchToPlayback(path, title);
        return;
    }
    Form20& question = theForm20();
    question.logPath = path;
    question.logTitle = title;
    question.Show(1);
}

void form1::Command5_Click(int Index) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("66 - "), [&] {
        auto clearAndResetMarkers = [] {
            haltflag = false;
            playstate = PlayState::Stopped;
            for (int p = 0; p < kPages; ++p) setMarker(p, 1.0);
        };
        switch (Index) {
            case PlaybackBar::Begin:
                clearAndResetMarkers();
                if (!vehicleConnected()) {
                    gobegin();
                    return;
                }
                skipopendialog = true;
                switchdeclined = false;
                mnuOpenLOG_Click();
                if (switchdeclined) {
                    switchdeclined = false;
                    return;
                }
                PlaybackBar(*this).setEnabled(0, 5, true);
                PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
                haltflag = true;
                gobegin();
                return;
            case PlaybackBar::End:
                clearAndResetMarkers();
                if (vehicleConnected()) {
                    // The log recorded last, after the same question as the menu's.
                    Form20& question = theForm20();
                    question.logPath = LOGPath;
                    question.logTitle = QFileInfo(LOGPath).fileName();
                    question.Show(1);
                    return;
                }
                goend();
                return;
            case PlaybackBar::Play:
                if (vehicleConnected()) return;
                haltflag = false;
                playstate = PlayState::Stopped;
                setMarker(int(kx::saturate(theForm5().gndx)), graphpoint + 1);
                // A clock without an interval does not tick.
                if (Timer1->interval() > 0) Timer1->start();
                return;
            case PlaybackBar::StepBack:
                haltflag = false;
                playstate = PlayState::Stopped;
                stepbackward();
                return;
            case PlaybackBar::StepForward:
                haltflag = false;
                playstate = PlayState::Stopped;
                stepforward();
                return;
            case PlaybackBar::Stop: stopButton_Click(); return;
            case PlaybackBar::Record: recordButton_Click(); return;
            default: return;
        }
    });
}

void form1::Timer1_Timer() {
    // The clock waits while a modal window is open (a message box, a file
    // dialog, a form shown modally): it is answered before the log plays on,
    // and no box of the clock's own comes over it.
    if (kx::modalWindowOpen()) return;
    kx::HandlerScope scope(this);
    trapStoppingClock(QStringLiteral("95 - "), [this] {
        kx::doEvents();
        playstate = PlayState::Playing;
        if (haltflag) {
            Timer1->stop();
            return;
        }
        if (Label21->text() == Label23->text()) {
            // The clock stops before the message, so no further tick meets it.
            Timer1->stop();
            haltflag = true;
            refuse(kAtEnd);
            return;
        }
        currec += 1;
        graphrec += 1;
        feedGraphPlaybackRecord(GraphFeed::Step);
        play4gauges();
        play8gauges();
        callmode = CallMode::PlaybackClock;
        playtables();
    });
}

void form1::gobegin() {
    kx::trap(QStringLiteral("85 - "), [this] {
        if (currec == 1) {
            refuse(kAtBeginning);
            return;
        }
        currec = 1;
        graphrec = 1;
        Label21->setText(QStringLiteral("1"));
        graphpoint = 2;
        redrawRecord();
    });
}

void form1::goend() {
    kx::trap(QStringLiteral("86 - "), [this] {
        const double count = kx::toDouble(Label23->text());
        if (count == currec) {
            refuse(kAtEnd);
            return;
        }
        currec = count;
        graphrec = count;
        const bool beyond1000 = currec > 1000;
        if (beyond1000) {
            rnum = kx::toDouble(Label23->text().right(1));
            graphpoint = rnum;
            rnum = rnum + 1;
        }
        // The graph page on show refills the last points of its curves.
        feedGraphPlaybackRecord(GraphFeed::JumpEnd, beyond1000 ? rnum : 0);
        redrawRecord();
    });
}

void form1::stepforward() {
    kx::trap(QStringLiteral("87 - "), [this] {
        if (kx::toDouble(Label23->text()) == currec) {
            refuse(kAtEnd);
            return;
        }
        currec += 1;
        graphrec += 1;
        feedGraphPlaybackRecord(GraphFeed::Step);
        redrawRecord();
    });
}

void form1::stepbackward() {
    kx::trap(QStringLiteral("88 - "), [] {
        // Record 0 is no record to show: refused as at the first one.
        if (currec <= 1) {
            refuse(kAtBeginning);
            return;
        }
        currec -= 1;
        graphrec -= 1;
        feedGraphPlaybackRecord(GraphFeed::StepBack);
        redrawRecord();
    });
}

void form1::connectPlaybackHandlers() {
    connect(mnuOpenLog, &QAction::triggered, this, [this] { kx::guard([this] { mnuOpenLOG_Click(); }); });
    // The stop and record buttons are the recording's own.
    for (int i = PlaybackBar::Begin; i <= PlaybackBar::StepForward; ++i)
        connect(Command5[i], &QPushButton::clicked, this, [this, i] { kx::guard([this, i] { Command5_Click(i); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { kx::guard([this] { Timer1_Timer(); }); });
}

}  // namespace korvexa
