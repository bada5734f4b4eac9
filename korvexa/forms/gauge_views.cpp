/*
 * Reaches the controls of a gauge slot in one way, although the two layouts keep theirs in
 * separate control arrays on form1. A GaugeSlotView holds the form, the layout and a slot number
 * counted across the pages; its accessors choose the array, and showing, hiding, dimming and
 * clearing go through them. GaugePageView turns a page and a position into such a slot.
 * Visibility, texts and the not-current mark live in the widgets, so separate views of one slot
 * agree.
 */
#include "korvexa/forms/gauge_views.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

std::optional<GaugeSlotView> GaugeSlotView::of(int layout, int slot) { return of(theform1(), layout, slot); }

// An unknown layout or a slot out of range gives an empty result, where element() raises an error
// for a bad slot.
std::optional<GaugeSlotView> GaugeSlotView::of(form1& f, int layout, int slot) {
    if (layout == kGauge4PerPage && slot >= 0 && slot < kGauge4Slots) return GaugeSlotView(f, layout, slot);
    if (layout == kGauge8PerPage && slot >= 0 && slot < kGauge8Slots) return GaugeSlotView(f, layout, slot);
    return std::nullopt;
}

// The slot is narrowed to int after the range check, so a huge value is refused rather than
// wrapped into a valid one. A layout other than kGauge4PerPage counts as the eight-gauge one.
GaugeSlotView GaugeSlotView::element(form1& f, int layout, long long slot) {
    const int count = layout == kGauge4PerPage ? kGauge4Slots : kGauge8Slots;
    if (slot < 0 || slot >= count)
        kx::raise(kx::vbErrControlArrayElement, QStringLiteral("Control array element '%1' doesn't exist").arg(slot));
    return GaugeSlotView(f, layout, static_cast<int>(slot));
}

std::vector<GaugeSlotView> GaugeSlotView::all(form1& f, int layout) {
    const int count = layout == kGauge4PerPage ? kGauge4Slots : kGauge8Slots;
    std::vector<GaugeSlotView> out;
    for (int s = 0; s < count; ++s) out.push_back(GaugeSlotView(f, layout, s));
    return out;
}

QPushButton* GaugeSlotView::setupButton() const {
    return layout_ == kGauge4PerPage ? f_->Command1[slot_] : f_->Command2[slot_];
}

QPushButton* GaugeSlotView::helpButton() const {
    return layout_ == kGauge4PerPage ? f_->Command6[slot_] : f_->Command7[slot_];
}

QLabel* GaugeSlotView::caption() const {
    return layout_ == kGauge4PerPage ? f_->Label3[slot_] : f_->Label4[slot_];
}

QLabel* GaugeSlotView::readout() const {
    return layout_ == kGauge4PerPage ? f_->Label9[slot_] : f_->Label10[slot_];
}

kx::AGauge* GaugeSlotView::dial(int kind) const {
    const bool four = layout_ == kGauge4PerPage;
    switch (kind) {
        case GaugeTachometer: return four ? f_->Tachometer[slot_] : f_->Tach2[slot_];
        case GaugeSpeedometer: return four ? f_->Speedometer[slot_] : f_->Speed2[slot_];
        case GaugeTemperature: return four ? f_->Temperature[slot_] : f_->temp2[slot_];
        case GaugeMultiPurpose: return four ? f_->MultiPurpose[slot_] : f_->Multi2[slot_];
        default: return nullptr;
    }
}

int GaugeSlotView::hideDials() const {
    // The saved kind numbers multi purpose 3 and temperature 4.
    const std::pair<int, int> kinds[] = {{GaugeTachometer, 1},
                                         {GaugeSpeedometer, 2},
                                         {GaugeMultiPurpose, 3},
                                         {GaugeTemperature, 4}};
    // Stays 0 when no dial was visible; were several visible, the last in the table's order would
    // win.
    int saved = 0;
    for (const auto& [kind, code] : kinds) {
        kx::AGauge* g = dial(kind);
        if (kx::Visible(g)) {
            g->setVisible(false);
            saved = code;
        }
    }
    return saved;
}

int GaugeSlotView::hide() const {
    setupButton()->setVisible(false);
    helpButton()->setVisible(false);
    caption()->setVisible(false);
    readout()->setVisible(false);
    return hideDials();
}

// Shows the dial of the given kind, or the readout when the kind lies outside the dial range. The
// loop relies on the four dial kinds being consecutive numbers.
void GaugeSlotView::showKind(int kind) const {
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) kx::setVisible(dial(k), k == kind);
    kx::setVisible(readout(), kind < GaugeTachometer || kind > GaugeMultiPurpose);
}

void GaugeSlotView::clearTexts() const {
    caption()->setText(QString());
    readout()->setText(QString());
}

namespace {
// Set on a readout whose value is not current.
const char* const kNotCurrent = "kxNotCurrent";
}  // namespace

void GaugeSlotView::setValueCurrent(bool current) const {
    QLabel* l = readout();
    // The mark is stored inverted, so a readout without the property counts as current. When the
    // mark already fits, the palette work is skipped but the dials are still told.
    if (l->property(kNotCurrent).toBool() == !current) {
        for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) dial(k)->setCurrent(current);
        return;
    }
    l->setProperty(kNotCurrent, !current);
    QPalette pal = l->palette();
    // Starts from the parent's colours, not the label's, so dimmed ink is not dimmed again and a
    // return to current restores the plain colour.
    const QPalette& own = l->parentWidget() ? l->parentWidget()->palette() : QPalette();
    QColor ink = own.color(QPalette::WindowText);
    if (!current) {
        // Half way to the background, but still easy to read.
        const QColor back = own.color(QPalette::Window);
        // Five parts ink to four parts background: black on white gives (0 * 5 + 255 * 4) / 9 =
        // 113 per channel.
        ink = QColor((ink.red() * 5 + back.red() * 4) / 9, (ink.green() * 5 + back.green() * 4) / 9,
                     (ink.blue() * 5 + back.blue() * 4) / 9);
    }
    pal.setColor(QPalette::WindowText, ink);
    l->setPalette(pal);
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) dial(k)->setCurrent(current);
}

bool GaugeSlotView::valueCurrent() const { return !readout()->property(kNotCurrent).toBool(); }

// Leaves the readout's text standing; clearTexts() empties that.
void GaugeSlotView::forgetValue() const {
    setValueCurrent(true);
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) dial(k)->clearValue();
}

void GaugeSlotView::setHelpEnabled(bool on) const {
    helpButton()->setEnabled(on && !ItemRef::gauge(layout_, slot_)->code().isEmpty());
}

void GaugeSlotView::showPlaceholder(const QString& text) const {
    setPointSize(readout(), 12);
    readout()->setText(text);
}

void setPointSize(QLabel* l, double size) {
    // Written this way round, the test also turns away NaN, which size <= 0 would let through.
    if (!(size > 0)) return;
    QFont font = l->font();
    font.setPointSizeF(size);
    l->setFont(font);
}

std::optional<GaugePageView> GaugePageView::of(int page) { return of(theform1(), page); }

std::optional<GaugePageView> GaugePageView::of(form1& f, int page) {
    if (page < 0 || page >= kPages) return std::nullopt;
    return GaugePageView(f, page);
}

std::vector<GaugePageView> GaugePageView::all(form1& f) {
    std::vector<GaugePageView> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(GaugePageView(f, p));
    return pages;
}

QComboBox* GaugePageView::countBox() const { return f_->gaugeCountBox(page_); }

QLabel* GaugePageView::countCaption() const {
    // Indexed by page, so the order matters; with a larger kPages the added entries would be null.
    QLabel* captions[kPages] = {f_->Label7, f_->Label12, f_->Label17, f_->Label22, f_->Label27};
    return captions[page_];
}

QLabel* GaugePageView::picture() const { return f_->Image1[page_]; }

std::optional<GaugeSlotView> GaugePageView::slot(int layout, int q) const {
    // The layout doubles as the number of slots per page: position 3 of page 2 is slot 11 with
    // four gauges and slot 19 with eight. Another layout, such as 6, can pass this test and is
    // then refused by of().
    if (q < 0 || q >= layout) return std::nullopt;
    return GaugeSlotView::of(*f_, layout, layout * page_ + q);
}

void hideGaugeCountBoxes(form1& f) {
    for (int p = 0; p < kPages; ++p) f.gaugeCountBox(p)->setVisible(false);
}

}  // namespace korvexa
