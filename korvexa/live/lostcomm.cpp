// The lost-communication stop of the live passes.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_passes.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"

namespace korvexa {

void lostcomm() {
    form1& f = theform1();
    haltflag = true;
    // A recording ends here, on whole entries, and its lock is lifted:
    // whatever the dialog leads to (Retry, playback, the end of the program),
    // the log is complete. First, so that the lost-communication state below
    // is what the window shows.
    endRecording();
    f.connected->setVisible(false);
    f.unconnected->setVisible(true);
    PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
    f.mnuConnected->setText(QStringLiteral("Connect To Vehicle"));
    f.mnuLog->menuAction()->setEnabled(false);
    f.mnuEnglishorMetric->setEnabled(false);
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s) {
            const GaugeSlotView v = *GaugeSlotView::of(f, layout, s);
            v.setupButton()->setEnabled(false);
            v.helpButton()->setEnabled(false);
        }
    for (int p = 0; p < kPages; ++p) {
        TablePageView::of(f, p)->setupButton()->setEnabled(false);
        GraphPageView::of(f, p)->setupButton()->setEnabled(false);
    }
    Form21& dialog = theForm21();
    dialog.Label1->setText(QStringLiteral("Lost Communication With Vehicle"));
    dialog.Hide();
    dialog.Show(1);
}

}  // namespace korvexa
