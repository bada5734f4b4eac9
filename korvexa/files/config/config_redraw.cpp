/*
 * Pushes the loaded page model into the widgets: captions first, then gauge pages, then table
 * pages. It reads tabnames and GaugesPerPage as they stand, so the model must be filled before
 * redrawAll runs.
 */
#include "korvexa/files/config/config_redraw.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/gauges/gauge_pages.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"

namespace korvexa::loadredraw {

void pageNames() {
    form1& f = theform1();
    QAction* tables[5] = {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5};
    QAction* gauges[5] = {f.mnuUserID1Ga, f.mnuUserID2Ga, f.mnuUserID3Ga, f.mnuUserID4Ga, f.mnuUserID5Ga};
    QAction* graphs[5] = {f.mnuUserID1Gr, f.mnuUserID2Gr, f.mnuUserID3Gr, f.mnuUserID4Gr, f.mnuUserID5Gr};
    for (int i = 0; i < 5; ++i) {
        // One flat list serves three page kinds, five names apart: i = 2 takes table name 2, gauge
        // name 7 and graph name 12.
        f.SSTab3->setTabCaption(i, tabnames[i]);
        tables[i]->setText(tabnames[i]);
        f.SSTab2->setTabCaption(i, tabnames[i + 5]);
        gauges[i]->setText(tabnames[i + 5]);
        f.SSTab4->setTabCaption(i, tabnames[i + 10]);
        graphs[i]->setText(tabnames[i + 10]);
    }
}

void display4gauge(int first, int last) {
    double a = first, b = last;
    theform1().display4gauge(a, b);
}

void display8gauge(int p) {
    double page = p;
    theform1().display8gauge(page);
}

void gaugePages() {
    for (int p = 0; p < kPages; ++p) {
        // Page 2 in the 4-gauge layout covers slots 8 to 11; a stored count other than 4 falls
        // through to the 8-gauge layout.
        if (GaugesPerPage[p] == 4) display4gauge(4 * p, 4 * p + 3);
        else display8gauge(p);
        setGaugeCount(p, QString::number(GaugesPerPage[p]));
        // Overwritten on each pass, so the last page's count box decides the value that remains.
        theForm9().num_gauges = kx::toDouble(GaugePageView::of(p)->countBox()->currentText());
    }
}

void redrawAll() {
    pageNames();
    gaugePages();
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
