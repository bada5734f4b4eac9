/*
 * Holds the numbers of the fixed layouts as constant tables and picks among them by exact screen
 * height. A lookup returns a small LayoutCase by value: the readout size, a variant number, and
 * pointers to one factor set and one settings record. Both targets have static storage, so the
 * pointers stay valid for the rest of the run and the caller owns nothing. The small-font and
 * large-font lookups share the factor sets but use separate settings records, while the
 * eight-gauge button offsets come from a lookup that ignores the font.
 */
#include "korvexa/layout/layout_cases.h"

namespace korvexa {

const FactorSet& factorSetA() {
    // Built on the first call and kept, so its address can go into a LayoutCase. The initialisers
    // must follow the order of the struct's fields; one left out would be zero, which no divisor
    // may be. A twip is a twentieth of a point, so a factor of 0.05 would give SSTab1 the full H,
    // and 0.0445 gives it 89 percent.
    static const FactorSet s{.name = 'A',
                             .mainTabsHeight = 0.0445,
                             .mainTabsWidth = 0.049,
                             .pageTabsHeightDivisor = 1.168,
                             .pageTabsWidthDivisor = 1.021,
                             .tableGridHeightDivisor = 1.29,
                             .tableGridWidthDivisor = 2.3,
                             .tableButtonLeftDivisor = 1.1,
                             .tableButtonTopDivisor = 1.26,
                             .gauge4HeightDivisor = 3.8,
                             .gauge4WidthDivisor = 2.5,
                             .gauge4ButtonGap = 200,
                             .gauge4ButtonOffset = 2300,
                             .graphHeightDivisor = 1.29,
                             .graphWidthDivisor = 1.1,
                             .graphButtonLeftDivisor = 1.1,
                             .gauge8WidthDivisor = 3.4,
                             .gauge8HeightDivisor = 5.2,
                             .gauge4HelpDivisor = 2};
    return s;
}
const FactorSet& factorSetB() {
    // Configure stands 1800 twips right of the readout's left edge, and the "?" button another
    // 1800 / 1.8 = 1000 right of Configure.
    static const FactorSet s{.name = 'B',
                             .mainTabsHeight = 0.043,
                             .mainTabsWidth = 0.0485,
                             .pageTabsHeightDivisor = 1.22,
                             .pageTabsWidthDivisor = 1.031,
                             .tableGridHeightDivisor = 1.4,
                             .tableGridWidthDivisor = 2.3,
                             .tableButtonLeftDivisor = 1.13,
                             .tableButtonTopDivisor = 1.36,
                             .gauge4HeightDivisor = 4,
                             .gauge4WidthDivisor = 2.5,
                             .gauge4ButtonGap = 200,
                             .gauge4ButtonOffset = 1800,
                             .graphHeightDivisor = 1.4,
                             .graphWidthDivisor = 1.1,
                             .graphButtonLeftDivisor = 1.13,
                             .gauge8WidthDivisor = 3.5,
                             .gauge8HeightDivisor = 6,
                             .gauge4HelpDivisor = 1.8};
    return s;
}
const FactorSet& factorSetC() {
    // Larger divisors give smaller parts: with H at 8000 a table grid is 8000 / 1.6 = 5000 high
    // here, against 8000 / 1.4 = 5714 in set B.
    static const FactorSet s{.name = 'C',
                             .mainTabsHeight = 0.04,
                             .mainTabsWidth = 0.048,
                             .pageTabsHeightDivisor = 1.34,
                             .pageTabsWidthDivisor = 1.045,
                             .tableGridHeightDivisor = 1.6,
                             .tableGridWidthDivisor = 2.5,
                             .tableButtonLeftDivisor = 1.18,
                             .tableButtonTopDivisor = 1.55,
                             .gauge4HeightDivisor = 5,
                             .gauge4WidthDivisor = 2.8,
                             .gauge4ButtonGap = 90,
                             .gauge4ButtonOffset = 1000,
                             .graphHeightDivisor = 1.6,
                             .graphWidthDivisor = 1.2,
                             .graphButtonLeftDivisor = 1.18,
                             .gauge8WidthDivisor = 3.8,
                             .gauge8HeightDivisor = 7.5,
                             .gauge4HelpDivisor = 1.05};
    return s;
}
const FactorSet& factorSetD() {
    // The "?" divisor is below 1, so that button stands farther from Configure than Configure does
    // from the readout's edge: 700 / 0.8 = 875 twips.
    static const FactorSet s{.name = 'D',
                             .mainTabsHeight = 0.04,
                             .mainTabsWidth = 0.048,
                             .pageTabsHeightDivisor = 1.37,
                             .pageTabsWidthDivisor = 1.04,
                             .tableGridHeightDivisor = 1.68,
                             .tableGridWidthDivisor = 2.3,
                             .tableButtonLeftDivisor = 1.2,
                             .tableButtonTopDivisor = 1.62,
                             .gauge4HeightDivisor = 5.5,
                             .gauge4WidthDivisor = 2.9,
                             .gauge4ButtonGap = 100,
                             .gauge4ButtonOffset = 700,
                             .graphHeightDivisor = 1.7,
                             .graphWidthDivisor = 1.1,
                             .graphButtonLeftDivisor = 1.3,
                             .gauge8WidthDivisor = 3.8,
                             .gauge8HeightDivisor = 7,
                             .gauge4HelpDivisor = 0.8};
    return s;
}

namespace {

// Small system fonts.
const CaseSettings kSmallA{'A',
                           {2.79, 0, 1.05, false, 1300, 210, 4200, 10, 11000, 3150, 11000},
                           {650, 11, false, 4480, 2075},
                           {339, 20, 339, 20, 0},
                           5000, 5500};
// Values are matched to fields by position. With H at 9000 both grids are 9000 / 3 = 3000 high,
// grid 1 starts at 3000 + 1100 = 4100, Label18 at 4100 - 210 = 3890 and the buttons at 4100 + 3000
// = 7100.
const CaseSettings kSmallB{'B',
                           {3, 3, 1.07, false, 1100, 210, 3000, 10, 8050, 2800, 10850},
                           {455, 10, true, 3425, 1675},
                           {337, 22, 337, 22, 0},
                           4000, 4000};
// The one small-font record that sets display setting 83; the 0 in the other two means not set.
const CaseSettings kSmallC{'C',
                           {3.2, 3.2, 1.07, false, 875, 210, 2125, 8, 6375, 2250, 8625},
                           {300, 8, true, 2675, 1045},
                           {333, 26, 330, 29, 8},
                           2500, 3000};

// Large system fonts: A, B and C as above but for the gauge settings (and,
// in A, grid 1's width and the buttons' drop); D only here.
const CaseSettings kLargeA{'A',
                           {2.79, 0, 1.05, true, 1300, 210, 4400, 10, 11000, 3150, 11000},
                           {650, 11, false, 4480, 2075},
                           {341, 19, 341, 18, 0},
                           5000, 5500};
const CaseSettings kLargeB{'B',
                           {3, 3, 1.07, false, 1100, 210, 3000, 10, 8050, 2800, 10850},
                           {455, 10, true, 3425, 1675},
                           {341, 19, 341, 18, 0},
                           4000, 4000};
const CaseSettings kLargeC{'C',
                           {3.2, 3.2, 1.07, false, 875, 210, 2125, 8, 6375, 2250, 8625},
                           {300, 8, true, 2675, 1045},
                           {341, 19, 341, 18, 8},
                           2500, 3000};
// The 0 for grid 1's height is a marker and must not be divided by: grid 1 takes the height grid 0
// reports, and through the true its width as well. With H at 5250, grid 0 is 1500 high and grid 1
// starts at 2400.
const CaseSettings kLargeD{'D',
                           {3.5, 0, 1.1, true, 900, 275, 1600, 8, 4500, 2150, 4500},
                           {100, 8, false, 2275, 900},
                           {341, 19, 341, 18, 0},
                           5000, 5500};

}  // namespace

// The heights are compared exactly; every other height takes the last case.
LayoutCase smallFontCase(double h) {
    // Exact comparison works because these heights are whole numbers, which a double holds
    // exactly: 768 pixels at 15 twips each give 11520. The variant has to agree with the factor
    // set beside it.
    if (h == 11520.0) return {55, &factorSetA(), 0, &kSmallA};
    if (h == 9000.0) return {35, &factorSetB(), 1, &kSmallB};
    if (h == 7200.0) return {20, &factorSetC(), 2, &kSmallC};
    // Taller and in-between screens both end here: 1080 pixels at 15 twips are 16200, which gets
    // layout A with readouts of 65 instead of 55.
    return {65, &factorSetA(), 0, &kSmallA};
}

LayoutCase largeFontCase(double h) {
    if (h == 12288.0) return {65, &factorSetA(), 0, &kLargeA};
    if (h == 9216.0) return {51, &factorSetB(), 1, &kLargeB};
    if (h == 7200.0) return {20, &factorSetC(), 2, &kLargeC};
    // Layout D is chosen here alone; in the small-font lookup the same height falls through to
    // layout A.
    if (h == 5760.0) return {30, &factorSetD(), 3, &kLargeD};
    return {65, &factorSetA(), 0, &kLargeA};
}

EightButtonOffsets eightButtonOffsets(double h) {
    if (h == 11520.0) return {150, 1200, 650, 1700};
    // Differs from the fallback in the right column only, 1200 instead of 1700.
    if (h == 9000.0) return {150, 1200, 650, 1200};
    // The middle column moves farther out while the other offsets shrink: with the work area's
    // middle at 4800 it stands at 4800 - 950 = 3850.
    if (h == 7200.0) return {75, 700, 950, 700};
    return {150, 1200, 650, 1700};
}

}  // namespace korvexa
