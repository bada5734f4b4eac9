// The gauge count switch ("# Of Gauges:" 4 or 8), which carries a page's
// first four positions across to the layout entered, and the redraw of the
// gauge pages after a configuration or a log has been loaded.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/layout/focus.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// A readout showing one of the page prompts is in 12-point type, any other
// text in the eight-gauge readouts' size.
void readoutFont(QLabel* l) {
    const QString t = l->text();
    setPointSize(l, isPagePlaceholder(t) ? 12 : digitalsize8);
}

// The dial of a slot on show (the first in kind order), if any.
int shownDial(const GaugeSlotView& v) {
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k)
        if (kx::Visible(v.dial(k))) return k;
    return 0;
}

// A slot's value as its readout shows it from the page model: "value unit",
// or the value alone when the unit is "."; nothing before a reading of the
// item (a loaded item's texts hold no value that was read). The readout is
// greyed while the value is not current.
void showValue(const GaugeSlotView& v, const ItemRef& item, const QString& separator) {
    const ItemReading r = readingOf(item);
    QString text;
    if (r.state != ValueState::None)
        text = r.unit == QLatin1String(".") ? r.value : kx::Trim(r.value) + separator + r.unit;
    v.readout()->setText(text);
    v.setValueCurrent(r.state != ValueState::Stale);
}

// Carries a position's dial from one layout's slot to the other's: the same
// kind of dial on show with the needle and caption, the others hidden.
// Page 1 takes the source dial's own caption, the other pages the source
// slot's name label.
void carryDial(const GaugeSlotView& from, const GaugeSlotView& to, bool firstPage) {
    const int kind = shownDial(from);
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) kx::setVisible(to.dial(k), k == kind);
    if (kind == 0) return;
    kx::AGauge* source = from.dial(kind);
    kx::AGauge* target = to.dial(kind);
    if (firstPage && to.layout() == kGauge8PerPage) target->copyFrom(*source);
    else if (source->HasValue()) target->setValue(source->Value());
    else target->clearValue();
    target->setCurrent(source->Current());
    target->setCaption(firstPage ? source->Caption() : from.caption()->text());
}

// Switches page p between its layouts (count 4 or 8).
void switchLayout(form1& f, int p, int count) {
    const GaugePageView page = *GaugePageView::of(f, p);
    const bool firstPage = p == 0;
    page.picture()->setVisible(false);
    if (count == kGauge4PerPage) {
        for (int k = 0; k < 4; ++k) {
            const GaugeSlotView s4 = *page.slot(4, k), s8 = *page.slot(8, k);
            const ItemRef i4 = *ItemRef::gauge(4, s4.slot()), i8 = *ItemRef::gauge(8, s8.slot());
            if (!i8.code().isEmpty()) {
                readoutFont(s4.readout());
                i4.takeTwinItem(i8);
                for (int c = 0; c < 4; ++c) i4.cells()[c] = i8.cells()[c];
                copyReading(i8, i4);
            }
            s4.setupButton()->setVisible(false);
            s4.helpButton()->setVisible(false);
            carryDial(s8, s4, firstPage);
            s8.hideDials();
        }
        for (int k = 0; k < 4; ++k) {
            const GaugeSlotView s4 = *page.slot(4, k), s8 = *page.slot(8, k);
            s4.readout()->setText(s8.readout()->text());
            s4.setValueCurrent(s8.valueCurrent());
            s4.caption()->setText(s8.caption()->text());
        }
        for (int k = 0; k < 4; ++k) {
            const GaugeSlotView s4 = *page.slot(4, k);
            s4.caption()->setVisible(true);
            if (shownDial(s4) != 0) {
                s4.readout()->setVisible(false);
            } else {
                if (!firstPage) readoutFont(s4.readout());
                s4.readout()->setVisible(true);
            }
            s4.setupButton()->setVisible(true);
            s4.helpButton()->setVisible(true);
        }
        for (int k = 0; k < 8; ++k) page.slot(8, k)->hide();
        return;
    }

    for (int k = 0; k < 4; ++k) {
        const GaugeSlotView s4 = *page.slot(4, k), s8 = *page.slot(8, k);
        const ItemRef i4 = *ItemRef::gauge(4, s4.slot()), i8 = *ItemRef::gauge(8, s8.slot());
        if (!i4.code().isEmpty()) {
            readoutFont(s8.readout());
            i8.takeTwinItem(i4);
            for (int c = 0; c < 4; ++c) i8.cells()[c] = i4.cells()[c];
            copyReading(i4, i8);
            s8.helpButton()->setEnabled(true);
        }
        s4.caption()->setVisible(false);
        s4.readout()->setVisible(false);
        s4.setupButton()->setVisible(false);
        s4.helpButton()->setVisible(false);
        carryDial(s4, s8, firstPage);
        s4.hideDials();
    }
    for (int k = 0; k < 4; ++k) {
        const GaugeSlotView s4 = *page.slot(4, k), s8 = *page.slot(8, k);
        s8.readout()->setText(s4.readout()->text());
        s8.setValueCurrent(s4.valueCurrent());
        s8.caption()->setText(s4.caption()->text());
    }
    for (int k = 0; k < 8; ++k) {
        const GaugeSlotView s = *page.slot(8, k);
        const ItemRef item = *ItemRef::gauge(8, s.slot());
        const double kind = *item.gaugeType();
        s.caption()->setVisible(true);
        if (kind >= double(GaugeTachometer) && kind <= double(GaugeMultiPurpose)) {
            s.showKind(int(kind));
        } else {
            readoutFont(s.readout());
            s.hideDials();
            s.readout()->setVisible(true);
            const QString* cells = item.cells();
            if (!firstPage && !cells[0].isEmpty()) {
                s.caption()->setText(slotCaption(cells[1], cells[3]));
                showValue(s, item, QString());
            }
        }
        s.setupButton()->setVisible(true);
        s.helpButton()->setVisible(true);
    }
}

// Shows a loaded slot's display texts: "name (unit)" and its value.
void showTexts(const GaugeSlotView& v, const ItemRef& item) {
    const QString* cells = item.cells();
    v.caption()->setText(slotCaption(cells[1], cells[3]));
    showValue(v, item, QStringLiteral(" "));
}

// A loaded slot's display by its kind: the dial of kinds 1 to 4 alone (the
// multi purpose dial captioned with the name label), else the readout.
void showLoadedKind(const GaugeSlotView& v, double kind) {
    if (kind >= double(GaugeTachometer) && kind <= double(GaugeMultiPurpose)) {
        v.showKind(int(kind));
        if (kind == double(GaugeMultiPurpose)) v.dial(GaugeMultiPurpose)->setCaption(v.caption()->text());
    } else if (v.hideDials() != 0) {
        v.readout()->setVisible(true);
    }
}

}  // namespace

// ---- the gauge count switch -------------------------------------------------------------

void form1::countBoxClickCore(int p) {
    const QString codes[kPages] = {QStringLiteral("77 - "), QStringLiteral("78 - "), QStringLiteral("79 - "),
                                   QStringLiteral("80 - "), QStringLiteral("81 - ")};
    kx::trap(codes[p], [this, p] {
        const GaugePageView page = *GaugePageView::of(*this, p);
        const double count = kx::toDouble(page.countBox()->currentText());
        if (count == GaugesPerPage[p]) return;
        // Only the two layouts exist.
        if (count != kGauge4PerPage && count != kGauge8PerPage) return;
        theForm9().num_gauges = count;
        GaugesPerPage[p] = count;
        page.countBox()->setVisible(true);
        page.countCaption()->setVisible(true);
        SSTab2->setTab(p);
        if (p == 0) setgauge(count, 0, 1, 2, 3, 7);
        else
            setgauge2(count, p, 4 * p, 4 * p + 1, 4 * p + 2, 4 * p + 3, 8 * p, 8 * p + 1, 8 * p + 2, 8 * p + 3,
                      8 * p + 7);
        disablegaugetabstops(static_cast<int16_t>(SSTab2->Tab()));
    });
}

void form1::Combo1_Click() { countBoxClickCore(0); }
void form1::Combo2_Click() { countBoxClickCore(1); }
void form1::Combo3_Click() { countBoxClickCore(2); }
void form1::Combo4_Click() { countBoxClickCore(3); }
void form1::Combo5_Click() { countBoxClickCore(4); }

void form1::setgauge(double text, double, double, double, double, double) {
    kx::trap(QStringLiteral("82 - "), [this, text] {
        if (text == kGauge4PerPage || text == kGauge8PerPage) switchLayout(*this, 0, int(text));
    });
}

void form1::setgauge2(double text, double, double, double, double, double, double, double, double, double,
                      double) {
    kx::trap(QStringLiteral("83 - "), [this, text] {
        const int t = SSTab2->Tab();
        if (t < 1 || t > 4) return;
        if (text == kGauge4PerPage || text == kGauge8PerPage) switchLayout(*this, t, int(text));
    });
}

// ---- redraw after loading ---------------------------------------------------------------

void form1::display4gauge(double& first, double& last) {
    kx::trap(QStringLiteral("18 - "), [&] {
        const bool no = !vehicleConnected();
        const bool yes = vehicleConnected();
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s) {
            const std::optional<GaugeSlotView> v = GaugeSlotView::of(*this, 4, int(s));
            if (!v) kx::raise(kx::vbErrSubscript);
            const ItemRef item = *ItemRef::gauge(4, v->slot());
            // A page that was showing eight gauges gives way to its four.
            const GaugePageView page = *GaugePageView::of(*this, item.page());
            bool eightShown = false;
            for (int q = 0; q < kGauge8PerPage; ++q) eightShown = eightShown || kx::Visible(page.slot(8, q)->caption());
            if (eightShown)
                for (int q = 0; q < kGauge8PerPage; ++q) page.slot(8, q)->hide();
            if (no || eightShown) kx::setVisible({v->readout(), v->caption(), v->setupButton(), v->helpButton()}, true);
            if (!item.cells()[0].isEmpty()) {
                showTexts(*v, item);
                // A value not read yet leaves the readout empty; the slot
                // holds an item all the same.
                if (!v->readout()->text().isEmpty() || valueState(item) == ValueState::None) {
                    setPointSize(v->readout(), digitalsize);
                    v->setupButton()->setEnabled(true);
                    if (!lbllogname->text().isEmpty() && no) PlaybackBar(*this).setEnabled(0, 5, true);
                    else if (yes) PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
                }
            }
            showLoadedKind(*v, *item.gaugeType());
        }
    });
}

void form1::display8gauge(double& whichtab) {
    kx::trap(QStringLiteral("19 - "), [&] {
        const std::optional<GaugePageView> page = GaugePageView::of(*this, int(kx::saturate(whichtab)));
        if (!page || whichtab != double(page->page())) return;
        for (int k = 0; k < kGauge8PerPage; ++k) {
            const GaugeSlotView v = *page->slot(8, k);
            kx::setVisible({v.caption(), v.readout(), v.setupButton(), v.helpButton()}, true);
            double slot = v.slot();
            display8(slot);
        }
        // The page's four-gauge set gives way; other pages keep theirs.
        for (int k = 0; k < kGauge4PerPage; ++k) page->slot(4, k)->hide();
    });
}

void form1::display8(double& slot) {
    kx::trap(QStringLiteral("20 - "), [&] {
        const std::optional<GaugeSlotView> v = slotFromVariables(kGauge8PerPage, slot);
        if (!v) kx::raise(kx::vbErrSubscript);
        const ItemRef item = *ItemRef::gauge(8, v->slot());
        if (!item.cells()[0].isEmpty()) {
            setGaugeCount(item.page(), QStringLiteral("8"));
            showTexts(*v, item);
            if (!v->readout()->text().isEmpty() || valueState(item) == ValueState::None) {
                v->setupButton()->setEnabled(true);
                if (!lbllogname->text().isEmpty() && !vehicleConnected())
                    PlaybackBar(*this).setEnabled(0, 6, true);
                else if (vehicleConnected())
                    PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
            }
        }
        showLoadedKind(*v, *item.gaugeType());
    });
}

}  // namespace korvexa
