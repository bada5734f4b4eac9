// Slot visibility of the gauge pages and the gauge page switch: each page
// shows its own slots in the layout its "# Of Gauges:" box names, each slot
// with the one display of its kind.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/layout/focus.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The slot view of a layout, an index outside the layout being a control
// array error.
GaugeSlotView slotView(form1& f, int layout, long long s) {
    std::optional<GaugeSlotView> v;
    if (s >= 0 && s <= kGauge8Slots) v = GaugeSlotView::of(f, layout, int(s));
    if (!v)
        kx::raise(kx::vbErrControlArrayElement, QStringLiteral("Control array element '%1' doesn't exist").arg(s));
    return *v;
}

// Hides a slot's controls; the saved kind records what was on show: 0 the
// readout, else the last visible dial (1 tachometer, 2 speedometer, 3 multi
// purpose, 4 temperature). A slot that showed nothing keeps its saved kind.
void hideSlot(const GaugeSlotView& v, double& saved) {
    v.setupButton()->setVisible(false);
    v.helpButton()->setVisible(false);
    v.caption()->setVisible(false);
    if (kx::Visible(v.readout())) {
        v.readout()->setVisible(false);
        saved = 0;
    }
    if (const int dial = v.hideDials(); dial != 0) saved = dial;
}

// Shows a slot with the display of its kind: the readout for 0, the dial for
// 1 to 4, neither for any other value. The other displays are hidden, so a
// slot never shows two.
void showSlot(const GaugeSlotView& v, double kind) {
    v.setupButton()->setVisible(true);
    v.helpButton()->setVisible(true);
    v.caption()->setVisible(true);
    for (int k = GaugeTachometer; k <= GaugeMultiPurpose; ++k) kx::setVisible(v.dial(k), kind == double(k));
    kx::setVisible(v.readout(), kind == 0.0);
}

void hideRange(form1& f, int layout, double first, double last) {
    if (layout == kGauge4PerPage) f.hide4slots(first, last);
    else f.hide8slots(first, last);
}

}  // namespace

bool isNumericText(const QString& text) {
    try {
        kx::toDouble(text);
        return !kx::Trim(text).isEmpty();
    } catch (const kx::VbError&) {
        return false;
    }
}

bool itemIsNumeric(const QString& code) {
    const int32_t c = int32_t(kx::clng(kx::toDouble(code)));
    const Decoded d = quorinClient().decode(1, c, true, 0);
    return d.result == 0 && d.record && isNumericText(d.record->value);
}

std::optional<GaugeSlotView> slotFromVariables(double layout, double slot) {
    if (layout != kGauge4PerPage && layout != kGauge8PerPage) return std::nullopt;
    if (!(slot >= 0 && slot < layout * kPages) || slot != double(int(slot))) return std::nullopt;
    return GaugeSlotView::of(int(layout), int(slot));
}

QString slotCaption(const QString& name, const QString& unit) {
    if (unit == QLatin1String(".")) return name;
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

std::function<void()>& graphPopupConfigure() {
    static std::function<void()> hook;
    return hook;
}

void setGaugeCount(int p, const QString& text) {
    const std::optional<GaugePageView> page = GaugePageView::of(p);
    if (!page) return;
    page->countBox()->setCurrentText(text);
    form1& f = theform1();
    switch (p) {
        case 0: f.Combo1_Click(); break;
        case 1: f.Combo2_Click(); break;
        case 2: f.Combo3_Click(); break;
        case 3: f.Combo4_Click(); break;
        default: f.Combo5_Click(); break;
    }
}

void form1::hide4slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 9 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s)
            hideSlot(slotView(*this, 4, s), kx::at(gauge4savetype, s));
        hideGaugeCountBoxes(*this);
    });
}

void form1::hide8slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 10 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s)
            hideSlot(slotView(*this, 8, s), kx::at(gauge8savetype, s));
        hideGaugeCountBoxes(*this);
    });
}

void form1::show4slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 7 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s) {
            const GaugeSlotView v = slotView(*this, 4, s);
            showSlot(v, kx::at(gauge4type, s));
            v.helpButton()->move(v.helpButton()->x(), v.setupButton()->y());
        }
    });
}

void form1::show8slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 8 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s)
            showSlot(slotView(*this, 8, s), kx::at(gauge8type, s));
    });
}

void form1::SSTab2_Click(int16_t&) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("59 - "), [this] {
        updating = false;
        if (pageselect) {
            pageselect = false;
            return;
        }
        const bool yes = vehicleConnected();
        // The page menus belong to the Gauges tab; another main tab on show
        // keeps the menus it set.
        const bool onTab = SSTab1->Tab() == 2;
        if (onTab && (!lbllogname->text().isEmpty() || yes)) {
            mnuLog->menuAction()->setEnabled(true);
            mnuChangeTabName->setEnabled(true);
            if (yes || PlaybackMode) kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, true);
            PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
        }
        if (onTab && yes) mnuLogFile->setEnabled(true);
        if (onTab) PlaybackBar(*this).updateStartStop();
        const int p = SSTab2->Tab();
        if (p < 0 || p >= kPages) return;
        const GaugePageView page = *GaugePageView::of(*this, p);
        Form9& items = theForm9();
        items.num_gauges = kx::toDouble(page.countBox()->currentText());
        disablegaugetabstops(static_cast<int16_t>(p));
        if (p <= 3) {
            for (int s : {16, 17}) GaugeSlotView::of(*this, kGauge4PerPage, s)->helpButton()->setVisible(false);
        }
        QAction* entries[kPages] = {mnuUserID1Ga, mnuUserID2Ga, mnuUserID3Ga, mnuUserID4Ga, mnuUserID5Ga};
        for (int k = 0; k < kPages; ++k) entries[k]->setChecked(k == p);

        // Positions 2 and 3 of every page's four-gauge set (the whole set of
        // this page, unless it is the first) and 3 to 7 of every eight-gauge set.
        for (int k = 0; k < kPages; ++k) {
            if (k == p && p > 0) hideRange(*this, 4, 4 * k, 4 * k + 3);
            else hideRange(*this, 4, 4 * k + 2, 4 * k + 3);
        }
        for (int k = 0; k < kPages; ++k) hideRange(*this, 8, 8 * k + 3, 8 * k + 7);

        const QString count = page.countBox()->currentText();
        if (count == QLatin1String("4")) {
            hideRange(*this, 8, 8 * p, 8 * p + 7);
            for (int k = 0; k < kPages; ++k) GaugePageView::of(*this, k)->picture()->setVisible(false);
            if (p <= 3)
                for (QPushButton* b : Command7) b->setVisible(false);
            double first = 4 * p, last = 4 * p + 3;
            show4slots(first, last);
        } else if (count == QLatin1String("8")) {
            hideRange(*this, 4, 4 * p, 4 * p + 3);
            for (int k = 0; k < kPages; ++k) GaugePageView::of(*this, k)->picture()->setVisible(false);
            for (QPushButton* b : Command6) b->setVisible(false);
            if (p == 4)
                for (int k = 0; k < kPages; ++k) hideRange(*this, 4, 4 * k, 4 * k + 3);
            double first = 8 * p, last = 8 * p + 7;
            show8slots(first, last);
        }
        page.countBox()->setVisible(true);

        // A slot of the page's layout on show holds an item: the record
        // button is enabled (when it can record) and the gauge loop runs when
        // connected.
        const double n = items.num_gauges;
        if (n != kGauge4PerPage && n != kGauge8PerPage) return;
        for (int q = 0; q < int(n); ++q) {
            if (ItemRef::gauge(int(n), int(n) * p + q)->code().isEmpty()) continue;
            PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
            if (yes) realGauge();
            return;
        }
    });
}

}  // namespace korvexa
