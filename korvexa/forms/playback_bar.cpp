#include "korvexa/forms/playback_bar.h"

#include <QPushButton>

#include <algorithm>

#include "korvexa/forms/form1.h"

namespace korvexa {

QPushButton* PlaybackBar::button(int i) const {
    if (i < 0 || i >= kButtons) return nullptr;
    return f_->Command5[i];
}

void PlaybackBar::setEnabled(int first, int last, bool on) const {
    for (int i = std::max(first, 0); i <= std::min(last, kButtons - 1); ++i) f_->Command5[i]->setEnabled(on);
}

}  // namespace korvexa
