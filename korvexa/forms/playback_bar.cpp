#include "korvexa/forms/playback_bar.h"

#include <QPushButton>

#include <algorithm>

#include "korvexa/forms/form1.h"
#include "korvexa/model/connection_state.h"

namespace korvexa {

QPushButton* PlaybackBar::button(int i) const {
    if (i < 0 || i >= kButtons) return nullptr;
    return f_->Command5[i];
}

void PlaybackBar::setEnabled(int first, int last, bool on) const {
    for (int i = std::max(first, 0); i <= std::min(last, kButtons - 1); ++i)
        f_->Command5[i]->setEnabled(on && (i != Record || recordCommandWorks(*f_)));
}

bool PlaybackBar::recordCommandWorks(const form1& f) {
    const int tab = f.SSTab1->Tab();
    return f.LOGGING || (vehicleConnected() && tab >= 1 && tab <= 3);
}

}  // namespace korvexa
