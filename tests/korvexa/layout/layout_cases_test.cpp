// The layout case chosen by the system font and the exact screen height.
#include <gtest/gtest.h>

#include "korvexa/layout/layout_cases.h"

using namespace korvexa;

namespace {

// Checks that font size and screen height in twips pick the readout size and factor set, where a
// height counts only when it matches exactly: with small fonts 9000 gives 35 and set B, while 8999
// and 9001 fall back to 65 and A.
struct Case {
    bool large;
    double height;
    double readout;
    char set;
};

TEST(LayoutCases, ChosenByExactScreenHeight) {
    const Case cases[] = {
        {false, 11520, 55, 'A'}, {false, 9000, 35, 'B'},  {false, 8999, 65, 'A'}, {false, 9001, 65, 'A'},
        {false, 7200, 20, 'C'},  {false, 15360, 65, 'A'}, {true, 12288, 65, 'A'}, {true, 9216, 51, 'B'},
        {true, 7200, 20, 'C'},   {true, 5760, 30, 'D'},   {true, 11520, 65, 'A'}, {true, 9000, 65, 'A'},
    };
    for (const Case& c : cases) {
        // Each font size has its own heights: 9000 is a case for small fonts but falls back for
        // large ones.
        const LayoutCase l = c.large ? largeFontCase(c.height) : smallFontCase(c.height);
        EXPECT_EQ(l.readoutSize, c.readout) << c.large << " " << c.height;
        EXPECT_EQ(l.factors->name, c.set) << c.large << " " << c.height;
    }
    // Large fonts begin at 17; a height of 0 counts as small.
    EXPECT_FALSE(largeFonts(16));
    EXPECT_TRUE(largeFonts(17));
    EXPECT_FALSE(largeFonts(0));
}

TEST(LayoutCases, FactorSetsNameTheirFactors) {
    EXPECT_EQ(factorSetA().mainTabsHeight, 0.0445);
    EXPECT_EQ(factorSetA().gauge4ButtonOffset, 2300);
    EXPECT_EQ(factorSetA().gauge4HelpDivisor, 2);
    EXPECT_EQ(factorSetB().gauge8HeightDivisor, 6);
    EXPECT_EQ(factorSetC().gauge4ButtonGap, 90);
    EXPECT_EQ(factorSetD().pageTabsHeightDivisor, 1.37);
    EXPECT_EQ(factorSetD().gauge4HelpDivisor, 0.8);
}

}  // namespace
