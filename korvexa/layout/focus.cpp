#include "korvexa/layout/focus.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The tab order of the main window's focusable controls, kept as a list so
// that a TabIndex assignment can move one control and keep the others in
// their relative order; the list is handed to Qt's focus chain after each
// change. It starts in the window's designed order.
struct Order {
    QPointer<form1> owner;
    std::vector<QWidget*> list;
};

Order& order() {
    static Order o;
    form1& f = theform1();
    if (o.owner != &f) {
        o.owner = &f;
        o.list.clear();
        auto add = [&](QWidget* w) { o.list.push_back(w); };
        add(f.SSTab1);
        add(f.cmdConnect);
        add(f.SSTab3);
        for (int t = 0; t < 5; ++t) {
            add(f.MSHFlexGrid1[2 * t]);
            add(f.MSHFlexGrid1[2 * t + 1]);
            add(f.Command8[t]);
            add(f.Command3[t]);
        }
        add(f.SSTab2);
        for (int p = 0; p < 5; ++p) {
            for (int s = 4 * p; s < 4 * p + 4; ++s) {
                add(f.Command1[s]);
                add(f.Command6[s]);
            }
            for (int s = 8 * p; s < 8 * p + 8; ++s) {
                add(f.Command2[s]);
                add(f.Command7[s]);
            }
            add(f.gaugeCountBox(p));
        }
        add(f.SSTab4);
        for (int g = 0; g < 5; ++g) {
            add(f.Pesgoa1[g]);
            add(f.Command4[g]);
        }
        add(f.MSHFlexGrid2[0]);
        add(f.MSHFlexGrid2[1]);
        add(f.ReReadDTC);
        add(f.ClearDTCMIL);
        for (QPushButton* b : f.Command5) add(b);
    }
    return o;
}

// Hands the list to Qt's focus chain and to the controls' own TabIndex.
void applyOrder(const std::vector<QWidget*>& list) {
    for (std::size_t i = 0; i + 1 < list.size(); ++i) QWidget::setTabOrder(list[i], list[i + 1]);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (auto* t = qobject_cast<kx::SSTab*>(list[i])) t->TabIndex = static_cast<int>(i);
        else if (auto* g = qobject_cast<kx::MSHFlexGrid*>(list[i])) g->TabIndex = static_cast<int>(i);
    }
}

QComboBox* comboOf(form1& f, int page) { return f.gaugeCountBox(page); }

}  // namespace

void setTabStop(QWidget* w, bool on) {
    if (auto* t = qobject_cast<kx::SSTab*>(w)) t->setTabStop(on);
    else if (auto* g = qobject_cast<kx::MSHFlexGrid*>(w)) g->setTabStop(on);
    else if (auto* p = qobject_cast<kx::Pesgoa*>(w)) p->setTabStop(on);
    else if (auto* a = qobject_cast<kx::AGauge*>(w)) a->setTabStop(on);
    else w->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

void setTabIndex(QWidget* w, int n) {
    std::vector<QWidget*>& list = order().list;
    auto it = std::find(list.begin(), list.end(), w);
    if (it != list.end()) list.erase(it);
    const auto at = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), w);
    applyOrder(list);
}

int tabIndex(const QWidget* w) {
    const std::vector<QWidget*>& list = order().list;
    const auto it = std::find(list.begin(), list.end(), w);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::vector<QWidget*> tabOrder() { return order().list; }

std::vector<QWidget*> tabStopOrder() {
    std::vector<QWidget*> out;
    for (QWidget* w : order().list)
        if (tabStop(w)) out.push_back(w);
    return out;
}

void settabstops(int16_t tab) {
    kx::trap(QStringLiteral("M3 - 16 - "), [tab] {
        form1& f = theform1();
        if (tab == 0 || tab == 1 || tab == 2) {
            for (kx::MSHFlexGrid* g : f.MSHFlexGrid1) setTabStop(g, false);
            for (int i = 0; i <= 4; ++i) {
                setTabStop(f.Command3[i], false);
                setTabStop(f.Command8[i], false);
                setTabStop(f.Command4[i], false);
            }
            for (int i = 0; i <= 19; ++i) {
                setTabStop(f.Command1[i], false);
                setTabStop(f.Command6[i], false);
            }
            for (int i = 0; i <= 39; ++i) {
                setTabStop(f.Command2[i], false);
                setTabStop(f.Command7[i], false);
            }
            const int shown = f.SSTab2->Tab();
            if (shown >= 0 && shown <= 4) setTabStop(comboOf(f, shown), false);
        }
        setTabStop(f.ClearDTCMIL, false);
        setTabStop(f.ReReadDTC, false);
    });
}

void disabletabletabstops(int16_t page) {
    kx::trap(QStringLiteral("2 - "), [page] {
        form1& f = theform1();
        settabstops(2);
        settabstops(4);
        for (int i = 0; i <= 9; ++i) setTabStop(f.MSHFlexGrid1[i], i == 2 * page || i == 2 * page + 1);
        for (int i = 0; i <= 4; ++i) {
            setTabStop(f.Command8[i], i == page);
            setTabStop(f.Command3[i], i == page);
        }
        for (int i = 0; i <= 19; ++i) {
            setTabStop(f.Command1[i], false);
            setTabStop(f.Command6[i], false);
        }
        for (int i = 0; i <= 39; ++i) {
            setTabStop(f.Command2[i], false);
            setTabStop(f.Command7[i], false);
        }
        setTabStop(f.ReReadDTC, false);
        setTabStop(f.ClearDTCMIL, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab3, true);
        setTabStop(f.SSTab2, false);
        setTabStop(f.SSTab4, false);
        // The numbering follows the page on show.
        const int k = f.SSTab3->Tab();
        if (k >= 0 && k <= 4) {
            setTabIndex(f.SSTab1, 0);
            setTabIndex(f.SSTab3, 1);
            setTabIndex(f.MSHFlexGrid1[2 * k], 2);
            setTabIndex(f.MSHFlexGrid1[2 * k + 1], 3);
            setTabIndex(f.Command8[k], 4);
            setTabIndex(f.Command3[k], 5);
        }
    });
}

void disablegraphtabstops() {
    kx::trap(QStringLiteral("3 - "), [] {
        form1& f = theform1();
        settabstops(2);
        settabstops(1);
        for (int i = 0; i <= 4; ++i) {
            setTabStop(f.Command4[i], false);
            setTabStop(f.Pesgoa1[i], false);
        }
        setTabStop(f.SSTab2, false);
        setTabStop(f.SSTab3, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab4, true);
        QPushButton* setup = kx::element(f.Command4, f.SSTab4->Tab());
        setTabStop(setup, true);
        setTabIndex(f.SSTab1, 0);
        setTabIndex(f.SSTab4, 1);
        setTabIndex(setup, 2);
    });
}

void disablegaugetabstops(int16_t tabid) {
    kx::trap(QStringLiteral("4 - "), [tabid] {
        form1& f = theform1();
        const double num_gauges = theForm9().num_gauges;
        settabstops(1);
        settabstops(4);
        for (int i = 0; i <= 4; ++i) {
            setTabStop(f.Command3[i], false);
            setTabStop(f.Command8[i], false);
            setTabStop(f.Command4[i], false);
        }
        setTabStop(f.ReReadDTC, false);
        setTabStop(f.ClearDTCMIL, false);
        setTabStop(f.SSTab3, false);
        setTabStop(f.SSTab4, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab2, true);
        if (tabid < 0 || tabid > 4) return;
        const int p = tabid;
        for (int i = 0; i <= 4; ++i) setTabStop(comboOf(f, i), i == p);
        const int n = num_gauges == 4 ? 4 : 8;
        QPushButton* const* setup = n == 4 ? f.Command1 : f.Command2;
        QPushButton* const* help = n == 4 ? f.Command6 : f.Command7;
        const int count = n == 4 ? 20 : 40;
        for (int s = 0; s < count; ++s) {
            const bool own = s >= n * p && s < n * p + n;
            setTabStop(setup[s], own);
            setTabStop(help[s], own);
        }
        setTabIndex(f.SSTab1, 0);
        setTabIndex(f.SSTab2, 1);
        for (int k = 0; k < n; ++k) {
            setTabIndex(setup[n * p + k], 2 + 2 * k);
            setTabIndex(help[n * p + k], 3 + 2 * k);
        }
        setTabIndex(comboOf(f, p), 2 * n + 2);
    });
}

}  // namespace korvexa
