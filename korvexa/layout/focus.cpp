#include "korvexa/layout/focus.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/page_model.h"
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
        for (const TablePageView& t : TablePageView::all(f)) {
            add(t.grid(0));
            add(t.grid(1));
            add(t.helpButton());
            add(t.setupButton());
        }
        add(f.SSTab2);
        for (const GaugePageView& p : GaugePageView::all(f)) {
            for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
                for (int q = 0; q < layout; ++q) {
                    const GaugeSlotView s = *p.slot(layout, q);
                    add(s.setupButton());
                    add(s.helpButton());
                }
            }
            add(p.countBox());
        }
        add(f.SSTab4);
        for (const GraphPageView& g : GraphPageView::all(f)) {
            add(g.graph());
            add(g.setupButton());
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

// Moves a control to position n of the list, the controls from n on one place
// back.
void moveTo(std::vector<QWidget*>& list, QWidget* w, int n) {
    auto it = std::find(list.begin(), list.end(), w);
    if (it != list.end()) list.erase(it);
    const auto at = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), w);
}

// A page's order: each control moved to its position in turn, as setTabIndex
// moves it, and the list handed to the focus chain once, at the end (handing
// it over after each move redid the whole chain for every control).
void setTabIndexes(const std::vector<std::pair<QWidget*, int>>& positions) {
    std::vector<QWidget*>& list = order().list;
    for (const auto& [w, n] : positions) moveTo(list, w, n);
    applyOrder(list);
}

// Tab stops of the setup and help buttons of every slot of a gauge layout.
void setGaugeButtonStops(form1& f, int layout, bool on) {
    for (const GaugeSlotView& s : GaugeSlotView::all(f, layout)) {
        setTabStop(s.setupButton(), on);
        setTabStop(s.helpButton(), on);
    }
}

}  // namespace

void setTabStop(QWidget* w, bool on) {
    // A grid without a tab stop still takes the focus on a click; any other
    // control's tab stop is its focus policy (the tab control's, the graph's
    // and the gauge's setTabStop set just that). Most calls are for buttons:
    // one cast, not four.
    if (auto* g = qobject_cast<kx::MSHFlexGrid*>(w)) g->setTabStop(on);
    else w->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

void setTabIndex(QWidget* w, int n) {
    std::vector<QWidget*>& list = order().list;
    moveTo(list, w, n);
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
            for (const TablePageView& t : TablePageView::all(f)) {
                setTabStop(t.grid(0), false);
                setTabStop(t.grid(1), false);
            }
            for (int i = 0; i < kPages; ++i) {
                setTabStop(TablePageView::of(f, i)->setupButton(), false);
                setTabStop(TablePageView::of(f, i)->helpButton(), false);
                setTabStop(GraphPageView::of(f, i)->setupButton(), false);
            }
            setGaugeButtonStops(f, kGauge4PerPage, false);
            setGaugeButtonStops(f, kGauge8PerPage, false);
            if (const auto shown = GaugePageView::of(f, f.SSTab2->Tab())) setTabStop(shown->countBox(), false);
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
        const std::vector<TablePageView> tables = TablePageView::all(f);
        for (const TablePageView& t : tables) {
            setTabStop(t.grid(0), t.page() == page);
            setTabStop(t.grid(1), t.page() == page);
        }
        for (const TablePageView& t : tables) {
            setTabStop(t.helpButton(), t.page() == page);
            setTabStop(t.setupButton(), t.page() == page);
        }
        setGaugeButtonStops(f, kGauge4PerPage, false);
        setGaugeButtonStops(f, kGauge8PerPage, false);
        setTabStop(f.ReReadDTC, false);
        setTabStop(f.ClearDTCMIL, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab3, true);
        setTabStop(f.SSTab2, false);
        setTabStop(f.SSTab4, false);
        // The numbering follows the page on show.
        if (const auto shown = TablePageView::of(f, f.SSTab3->Tab()))
            setTabIndexes({{f.SSTab1, 0},
                           {f.SSTab3, 1},
                           {shown->grid(0), 2},
                           {shown->grid(1), 3},
                           {shown->helpButton(), 4},
                           {shown->setupButton(), 5}});
    });
}

void disablegraphtabstops() {
    kx::trap(QStringLiteral("3 - "), [] {
        form1& f = theform1();
        settabstops(2);
        settabstops(1);
        for (const GraphPageView& g : GraphPageView::all(f)) {
            setTabStop(g.setupButton(), false);
            setTabStop(g.graph(), false);
        }
        setTabStop(f.SSTab2, false);
        setTabStop(f.SSTab3, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab4, true);
        QPushButton* setup = GraphPageView::element(f, f.SSTab4->Tab()).setupButton();
        setTabStop(setup, true);
        setTabIndexes({{f.SSTab1, 0}, {f.SSTab4, 1}, {setup, 2}});
    });
}

void disablegaugetabstops(int16_t tabid) {
    kx::trap(QStringLiteral("4 - "), [tabid] {
        form1& f = theform1();
        const double num_gauges = theForm9().num_gauges;
        settabstops(1);
        settabstops(4);
        for (int i = 0; i < kPages; ++i) {
            setTabStop(TablePageView::of(f, i)->setupButton(), false);
            setTabStop(TablePageView::of(f, i)->helpButton(), false);
            setTabStop(GraphPageView::of(f, i)->setupButton(), false);
        }
        setTabStop(f.ReReadDTC, false);
        setTabStop(f.ClearDTCMIL, false);
        setTabStop(f.SSTab3, false);
        setTabStop(f.SSTab4, false);
        setTabStop(f.SSTab1, true);
        setTabStop(f.SSTab2, true);
        if (tabid < 0 || tabid > 4) return;
        const int p = tabid;
        for (const GaugePageView& g : GaugePageView::all(f)) setTabStop(g.countBox(), g.page() == p);
        const int n = num_gauges == 4 ? kGauge4PerPage : kGauge8PerPage;
        for (const GaugeSlotView& s : GaugeSlotView::all(f, n)) {
            const bool own = s.slot() >= n * p && s.slot() < n * p + n;
            setTabStop(s.setupButton(), own);
            setTabStop(s.helpButton(), own);
        }
        std::vector<std::pair<QWidget*, int>> positions{{f.SSTab1, 0}, {f.SSTab2, 1}};
        const GaugePageView page = *GaugePageView::of(f, p);
        for (int k = 0; k < n; ++k) {
            const GaugeSlotView s = *page.slot(n, k);
            positions.emplace_back(s.setupButton(), 2 + 2 * k);
            positions.emplace_back(s.helpButton(), 3 + 2 * k);
        }
        positions.emplace_back(page.countBox(), 2 * n + 2);
        setTabIndexes(positions);
    });
}

}  // namespace korvexa
