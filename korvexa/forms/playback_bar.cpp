/*
 * Keeps the bar's buttons and the menu command in step with one test, recordCommandWorks. That
 * test reads the recording flags, the connection and the page on show. Nothing here watches them,
 * so the state is only as fresh as the last call.
 */
#include "korvexa/forms/playback_bar.h"

#include <QAction>
#include <QPushButton>

#include <algorithm>

#include "korvexa/forms/form1.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/page_model.h"

namespace korvexa {

QPushButton* PlaybackBar::button(int i) const {
    if (i < 0 || i >= kButtons) return nullptr;
    return f_->Command5[i];
}

void PlaybackBar::setEnabled(int first, int last, bool on) const {
    for (int i = std::max(first, 0); i <= std::min(last, kButtons - 1); ++i)
        f_->Command5[i]->setEnabled(on && (i != Record || recordCommandWorks(*f_)));
    updateStartStop();
}

// Passes the button's present state back as the request, so a disabled button stays disabled even
// where the command works.
void PlaybackBar::recheckRecord() const { setEnabled(Record, f_->Command5[Record]->isEnabled()); }

void PlaybackBar::updateStartStop() const { f_->mnuStartStop->setEnabled(recordCommandWorks(*f_)); }

bool PlaybackBar::recordCommandWorks(const form1& f) {
    // Tested before the connection, so the command still works during a recording when no vehicle
    // is connected.
    if (f.LOGGING || f.startlogging) return true;
    if (!vehicleConnected()) return false;
    // A page without an item has no live loop whose passes would record.
    switch (f.SSTab1->Tab()) {
        case 1: return tablePageHoldsItem(f.SSTab3->Tab());
        case 2: {
            const int p = f.SSTab2->Tab();
            return gaugePageHoldsItem(p, gaugeLayoutOf(p));
        }
        case 3: return graphPageHoldsItem(f.SSTab4->Tab());
        default: return false;
    }
}

}  // namespace korvexa
