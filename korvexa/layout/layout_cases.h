// The fixed layout cases of the main window: the system font decides between
// the small-font and the large-font procedure, the exact screen height in
// twips picks the case, and each case gives the readout size and one of four
// factor sets for the page placement.
#pragma once

#include <array>

namespace korvexa {

// Factors a..q and z, in the order putstuff takes them.
struct FactorSet {
    char name;
    std::array<double, 17> aq;  // a to q
    double z;
};

const FactorSet& factorSetA();
const FactorSet& factorSetB();
const FactorSet& factorSetC();
const FactorSet& factorSetD();

struct LayoutCase {
    double readoutSize;       // digitalsize
    const FactorSet* factors;
    int variant;              // 0 = layout A, 1 = B, 2 = C, 3 = D (the per-case constants)
};

// A text height above 16 pixels selects the large-font procedure.
inline bool largeFonts(int textHeight) { return textHeight > 16; }

LayoutCase smallFontCase(double screenHeightTwips);
LayoutCase largeFontCase(double screenHeightTwips);

}  // namespace korvexa
