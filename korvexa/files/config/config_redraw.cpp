#include "korvexa/files/config/config_redraw.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/files/config/config_state.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/tables/tables_model.h"
#include "korvexa/shell/form1.h"
#include "platform/runtime/forms.h"

namespace korvexa::loadredraw {

namespace {

// "name (unit)" for a slot's name label; the unit "." or "" stands for none.
QString nameWithUnit(const QString& name, const QString& unit) {
    if (unit.isEmpty() || unit == QLatin1String(".")) return name;
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QString valueWithUnit(const QString& value, const QString& unit) {
    if (unit.isEmpty() || unit == QLatin1String(".")) return value;
    return value + QLatin1Char(' ') + unit;
}

template <std::size_t N>
void showKind(int s, int kind, QLabel* readout, kx::AGauge* (&tach)[N], kx::AGauge* (&speed)[N],
              kx::AGauge* (&temp)[N], kx::AGauge* (&multi)[N]) {
    kx::setVisible(tach[s], kind == 1);
    kx::setVisible(speed[s], kind == 2);
    kx::setVisible(temp[s], kind == 3);
    kx::setVisible(multi[s], kind == 4);
    kx::setVisible(readout, kind < 1 || kind > 4);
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

void display4gauge(int first, int last) {
    form1& f = theform1();
    for (int s = std::max(first, 0); s <= last && s < 20; ++s) {
        if (gauge4items[s][0].isEmpty()) continue;
        f.Label3[s]->setText(nameWithUnit(gauge4cells[s][1], gauge4cells[s][3]));
        f.Label9[s]->setText(gauge4cells[s][2]);
        f.Command6[s]->setEnabled(true);
        showKind(s, int(gauge4type[s]), f.Label9[s], f.Tachometer, f.Speedometer, f.Temperature,
                 f.MultiPurpose);
    }
}

void display8gauge(int p) {
    form1& f = theform1();
    if (p < 0 || p > 4) return;
    for (int s = 8 * p; s < 8 * p + 8; ++s) {
        if (gauge8items[s][0].isEmpty()) continue;
        f.Label4[s]->setText(nameWithUnit(gauge8cells[s][1], gauge8cells[s][3]));
        f.Label10[s]->setText(gauge8cells[s][2]);
        f.Command7[s]->setEnabled(true);
        showKind(s, int(gauge8type[s]), f.Label10[s], f.Tach2, f.Speed2, f.temp2, f.Multi2);
    }
}

void displaytablearray(int p) {
    form1& f = theform1();
    if (p < 0 || p > 4) return;
    for (int r = 0; r < 26; ++r) {
        kx::MSHFlexGrid* g = f.MSHFlexGrid1[2 * p + r / 13];
        const bool used = !tableitems[p][r][0].isEmpty();
        g->setTextMatrix(r % 13, 0, used ? tablecells[p][r][1] : QString());
        g->setTextMatrix(r % 13, 1, used ? valueWithUnit(tablecells[p][r][2], tablecells[p][r][3]) : QString());
    }
}

void redrawAll() {
    form1& f = theform1();
    pageNames();
    for (int p = 0; p < 5; ++p) {
        if (GaugesPerPage[p] == 4) display4gauge(4 * p, 4 * p + 3);
        else display8gauge(p);
        f.gaugeCountBox(p)->setCurrentText(QString::number(GaugesPerPage[p]));
    }
    for (int p = 0; p < 5; ++p) displaytablearray(p);
}

}  // namespace korvexa::loadredraw
