// Forms that the trouble-code page opens: the VIN entry dialog Form16 (its
// text box VINtxt, and a modeless showing) and the help text window Form13 (a
// modeless showing). The page reaches them through these hooks.
#pragma once

#include <QString>

#include <functional>

namespace korvexa {

struct NeighbourForms {
    std::function<QString()> vinEntryText;  // Form16.VINtxt
    std::function<void()> showVinEntry;     // Form16.Show (modeless)
    std::function<void()> showHelpText;     // Form13.Show (modeless)
};

NeighbourForms& neighbourForms();

}  // namespace korvexa
