// Views of the gauge pages over the main window's control arrays: one slot of
// a layout (its Setup and "?" buttons, item caption, digital readout and four
// dials) and one page (its gauge-count box, caption and picture). Program
// logic reaches the gauge controls through these, never by index.
#pragma once

#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace kx {
class AGauge;
}

namespace korvexa {

class form1;

// Gauge kinds as the page model stores them.
enum GaugeKind : int {
    GaugeDigital = 0,
    GaugeTachometer = 1,
    GaugeSpeedometer = 2,
    GaugeTemperature = 3,
    GaugeMultiPurpose = 4,
};

class GaugeSlotView {
public:
    // Slot of layout 4 (0-19) or 8 (0-39) of the main window; none out of range.
    static std::optional<GaugeSlotView> of(int layout, int slot);
    static std::optional<GaugeSlotView> of(form1& f, int layout, int slot);
    // Slot of layout 4 or 8; a slot out of range raises a missing control
    // array element (340), as indexing the slot's controls would.
    static GaugeSlotView element(form1& f, int layout, long long slot);
    // Every slot of layout 4 or 8, in slot order (page by page).
    static std::vector<GaugeSlotView> all(form1& f, int layout);

    int layout() const { return layout_; }
    int slot() const { return slot_; }

    QPushButton* setupButton() const;  // Command1 / Command2
    QPushButton* helpButton() const;   // Command6 / Command7
    QLabel* caption() const;           // Label3 / Label4: the item's name
    QLabel* readout() const;           // Label9 / Label10: the digital readout
    // The dial of a kind (1-4); nullptr for any other kind.
    kx::AGauge* dial(int kind) const;

    // Hides the slot's visible dials and answers which was shown, as the slot's
    // saved kind records it (1 tachometer, 2 speedometer, 3 multi purpose,
    // 4 temperature; 0 none).
    int hideDials() const;
    // Hides buttons, caption, readout and dials; answers hideDials().
    int hide() const;
    // Shows the display of a gauge kind: the dial of kinds 1-4, the readout
    // otherwise; the readout and the other dials are hidden.
    void showKind(int kind) const;
    // Empties caption and readout.
    void clearTexts() const;
    // The slot's value (readout and dials) shown as current, or greyed as no
    // longer current.
    void setValueCurrent(bool current) const;
    bool valueCurrent() const;
    // The dials hold no value (no needle) and the value counts as current.
    void forgetValue() const;
    // A page placeholder in the readout, in 12-point type.
    void showPlaceholder(const QString& text) const;
    // The "?" shows the help of the slot's item: it is turned on only where
    // the slot holds one.
    void setHelpEnabled(bool on) const;

private:
    GaugeSlotView(form1& f, int layout, int slot) : f_(&f), layout_(layout), slot_(slot) {}
    form1* f_;
    int layout_;
    int slot_;
};

class GaugePageView {
public:
    static std::optional<GaugePageView> of(int page);
    static std::optional<GaugePageView> of(form1& f, int page);
    // Every gauge page, in page order.
    static std::vector<GaugePageView> all(form1& f);

    int page() const { return page_; }
    QComboBox* countBox() const;    // "# Of Gauges:" (Combo1-5)
    QLabel* countCaption() const;   // its caption (Label7, 12, 17, 22, 27)
    QLabel* picture() const;        // Image1
    // Position q (0-3 or 0-7) of the page in a layout; none out of range.
    std::optional<GaugeSlotView> slot(int layout, int q) const;

private:
    GaugePageView(form1& f, int page) : f_(&f), page_(page) {}
    form1* f_;
    int page_;
};

// Hides the gauge-count boxes of every page.
void hideGaugeCountBoxes(form1& f);

// Sets a readout's type size in points; a size that is not above 0 (not yet
// worked out) leaves the type as it is.
void setPointSize(QLabel* l, double size);

}  // namespace korvexa
