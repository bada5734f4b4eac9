// The fixed layout cases of the main window: the system font decides between
// the small-font and the large-font procedure, the exact screen height in
// twips picks the case, and each case gives the readout size, one of four
// factor sets for the page placement and its own settings of the Trouble
// Codes tab, the table grids, the analog gauges and the gauge page pictures.
#pragma once

namespace korvexa {

// The factors by which putstuff places the pages from the work area (H high,
// W wide, in twips). "Divisor" factors give a size or place as H / factor or
// W / factor.
struct FactorSet {
    char name;
    double mainTabsHeight;         // SSTab1 Height, in points: H x this
    double mainTabsWidth;          // SSTab1 Width, in points: W x this
    double pageTabsHeightDivisor;  // SSTab2 to SSTab4
    double pageTabsWidthDivisor;
    double tableGridHeightDivisor;  // the ten table grids
    double tableGridWidthDivisor;
    double tableButtonLeftDivisor;  // the table pages' Configure buttons
    double tableButtonTopDivisor;
    double gauge4HeightDivisor;  // four-gauge readouts and dials
    double gauge4WidthDivisor;
    double gauge4ButtonGap;     // four-gauge Configure buttons: below the readout
    double gauge4ButtonOffset;  // and right of its left edge, twips
    double graphHeightDivisor;  // the graphs
    double graphWidthDivisor;
    double graphButtonLeftDivisor;  // the graph pages' Configure buttons
    double gauge8WidthDivisor;      // eight-gauge readouts and dials
    double gauge8HeightDivisor;
    double gauge4HelpDivisor;  // four-gauge "?" buttons: gauge4ButtonOffset / this right of Configure
};

const FactorSet& factorSetA();
const FactorSet& factorSetB();
const FactorSet& factorSetC();
const FactorSet& factorSetD();

// The Trouble Codes tab: H and W are the work area's height and width.
struct DtcSettings {
    double grid0HeightDivisor;  // grid 0 Height := H / this
    double grid1HeightDivisor;  // grid 1 Height := H / this; 0: grid 0's Height as it reports it
    double widthDivisor;        // grid Width := W / this
    bool grid1WidthFromGrid0;   // grid 1 Width := grid 0's Width as it reports it
    double grid1TopGap;         // grid 1 Top := grid 0's Height + this
    double label18Rise;         // Label18 Top := grid 1's Top - this
    double buttonsDrop;         // ClearDTCMIL, ReReadDTC Top := grid 1's Top + this
    double fontSize;
    double grid0Col0, grid0Col1, grid1Col0;  // column widths
};

// The ten table grids.
struct TableGridSettings {
    double rowHeight;
    double fontSize;
    bool alignCol0;  // column 0 left aligned (1); otherwise it keeps the default
    double col0Width, col1Width;
};

// Display settings 26, 27 and 83 of the analog gauges (83: 0 = not set).
struct GaugeSettings {
    int four26, four27;
    int eight26, eight27;
    int eight83;
};

struct CaseSettings {
    char name;  // layout A, B, C or D
    DtcSettings dtc;
    TableGridSettings grids;
    GaugeSettings gauges;
    double pictureDy, pictureDx;  // Image1 from Label9(0)'s Top and Left
};

struct LayoutCase {
    double readoutSize;       // digitalsize
    const FactorSet* factors;
    int variant;              // 0 = layout A, 1 = B, 2 = C, 3 = D
    const CaseSettings* settings;
};

// A text height above 16 pixels selects the large-font procedure.
inline bool largeFonts(int textHeight) { return textHeight > 16; }

LayoutCase smallFontCase(double screenHeightTwips);
LayoutCase largeFontCase(double screenHeightTwips);

// Offsets of the eight-gauge setup buttons, by the exact screen height alone
// (the same under both font sizes).
struct EightButtonOffsets {
    double gap;     // below a readout
    double left;    // left column, from position 0's readout
    double middle;  // middle column, left of the work area's middle
    double right;   // right column, from position 5's readout
};
EightButtonOffsets eightButtonOffsets(double screenHeightTwips);

}  // namespace korvexa
