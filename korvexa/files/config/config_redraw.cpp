#include "korvexa/files/config/config_redraw.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/files/config/config_state.h"
#include "korvexa/pages/gauges/gauge_views.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/page_model.h"
#include "korvexa/shell/form1.h"
#include "platform/runtime/forms.h"

namespace korvexa::loadredraw {

namespace {

// "name (unit)" for a slot's name label; the unit "." or "" stands for none.
QString nameWithUnit(const QString& name, const QString& unit) {
    if (unit.isEmpty() || unit == QLatin1String(".")) return name;
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

}  // namespace

void pageNames() {
    form1& f = theform1();
    QAction* tables[5] = {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5};
    QAction* gauges[5] = {f.mnuUserID1Ga, f.mnuUserID2Ga, f.mnuUserID3Ga, f.mnuUserID4Ga, f.mnuUserID5Ga};
    QAction* graphs[5] = {f.mnuUserID1Gr, f.mnuUserID2Gr, f.mnuUserID3Gr, f.mnuUserID4Gr, f.mnuUserID5Gr};
    for (int i = 0; i < 5; ++i) {
        f.SSTab3->setTabCaption(i, tabnames[i]);
        tables[i]->setText(tabnames[i]);
        f.SSTab2->setTabCaption(i, tabnames[i + 5]);
        gauges[i]->setText(tabnames[i + 5]);
        f.SSTab4->setTabCaption(i, tabnames[i + 10]);
        graphs[i]->setText(tabnames[i + 10]);
    }
}

namespace {

// Shows a loaded gauge slot: its name with the unit, its value and the
// display of its kind.
void showSlot(form1& f, const ItemRef& item) {
    if (item.code().isEmpty()) return;
    const GaugeSlotView v = *GaugeSlotView::of(f, item.layout(), item.slot());
    const QString* cells = item.cells();
    v.caption()->setText(nameWithUnit(cells[1], cells[3]));
    v.readout()->setText(cells[2]);
    v.helpButton()->setEnabled(true);
    v.showKind(int(*item.gaugeType()));
}

}  // namespace

void display4gauge(int first, int last) {
    form1& f = theform1();
    for (int s = std::max(first, 0); s <= last && s < kGauge4Slots; ++s) showSlot(f, *ItemRef::gauge(4, s));
}

void display8gauge(int p) {
    form1& f = theform1();
    if (p < 0 || p >= kPages) return;
    for (int q = 0; q < kGauge8PerPage; ++q) showSlot(f, *ItemRef::gauge(8, 8 * p + q));
}

void redrawAll() {
    pageNames();
    for (int p = 0; p < kPages; ++p) {
        if (GaugesPerPage[p] == 4) display4gauge(4 * p, 4 * p + 3);
        else display8gauge(p);
        GaugePageView::of(p)->countBox()->setCurrentText(QString::number(GaugesPerPage[p]));
    }
    redrawTables();
}

void redrawTables() {
    form1& f = theform1();
    f.displaytable1array();
    f.displaytable2array();
    f.displaytable3array();
    f.displaytable4array();
    f.displaytable5array();
}

}  // namespace korvexa::loadredraw
