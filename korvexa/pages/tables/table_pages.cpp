// The table pages: redrawing a page from the page model after a load, and
// the page switch (the page tabs' Click).
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/layout/focus.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// Writes the stored items of page p into its two grids. Rows without an item
// keep their cells; the first item removes the Setup placeholder. Items in
// the left grid also enable the playback bar (a log without a vehicle) or the
// record button (connected).
void displaytablearray(form1& f, int p, const QString& code) {
    kx::trap(code, [&f, p] {
        const TablePageView page = *TablePageView::of(f, p);
        for (int r = 0; r < kTableRows; ++r) {
            if (tableitems[p][r][0].isEmpty()) continue;
            if (page.placeholder() == setupPlaceholder()) page.setPlaceholder(QString());
            for (int side = 0; side < 2; ++side) {
                page.grid(side)->setColAlignment(0, kx::flexAlignLeftCenter);
                page.grid(side)->setColAlignment(1, kx::flexAlignRightCenter);
            }
            // The name from the stored texts; a value only from a reading of
            // the item (none after a load), never one made up from the file.
            const ItemRef item = *ItemRef::table(p, r);
            const ItemReading reading = readingOf(item);
            QString value;
            if (reading.state != ValueState::None)
                value = reading.unit == QLatin1String(".") ? kx::Trim(reading.value)
                                                           : kx::Trim(reading.value) + QLatin1Char(' ') + kx::Trim(reading.unit);
            page.setRow(r, tablecells[p][r][1], value);
            page.setValueCurrent(r, reading.state != ValueState::Stale);
            if (r >= kGridRows) continue;
            PlaybackBar bar(f);
            if (!f.lbllogname->text().isEmpty() && !vehicleConnected())
                bar.setEnabled(PlaybackBar::Begin, p == 0 ? PlaybackBar::Stop : PlaybackBar::Record, true);
            else if (vehicleConnected())
                bar.setEnabled(PlaybackBar::Record, true);
        }
    });
}

QAction* pageEntry(form1& f, int p) {
    QAction* entries[kPages] = {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5};
    return entries[p];
}

}  // namespace

void form1::displaytable1array() { displaytablearray(*this, 0, QStringLiteral("21 - ")); }
void form1::displaytable2array() { displaytablearray(*this, 1, QStringLiteral("22 - ")); }
void form1::displaytable3array() { displaytablearray(*this, 2, QStringLiteral("23 - ")); }
void form1::displaytable4array() { displaytablearray(*this, 3, QStringLiteral("24 - ")); }
void form1::displaytable5array() { displaytablearray(*this, 4, QStringLiteral("25 - ")); }

void form1::setndx2(double& shown, double& hidden1, double& hidden2, double& hidden3, double& hidden4) {
    for (double* p : {&shown, &hidden1, &hidden2, &hidden3, &hidden4}) {
        const TablePageView page = *TablePageView::of(*this, int(kx::subscript(kx::saturate(*p), 0, kPages - 1)));
        page.setupButton()->setVisible(p == &shown);
        page.helpButton()->setVisible(p == &shown);
    }
}

void form1::SSTab3_Click(int) {
    kx::trap(QStringLiteral("60 - "), [this] {
        updating = false;
        if (pageselect) {
            pageselect = false;
            return;
        }
        // The connect button belongs to the Status tab: a page switch made
        // while that tab is on show (a close puts every tab control back to
        // its first tab, the Status tab first) leaves it there.
        if (SSTab1->Tab() != 0) cmdConnect->setVisible(false);
        const bool connectedNow = vehicleConnected();
        // The page menus belong to the Table tab; another main tab on show
        // keeps the menus it set.
        if (SSTab1->Tab() == 1 && (!lbllogname->text().isEmpty() || connectedNow)) {
            kx::setEnabled({mnuLog->menuAction(), mnuLogFile, mnuChangeTabName}, true);
            if (connectedNow || PlaybackMode) kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, true);
            PlaybackBar(*this).setEnabled(PlaybackBar::Record, false);
        }
        const int p = SSTab3->Tab();
        if (p >= 0 && p < kPages) {
            disabletabletabstops(int16_t(p));
            double shown = p, others[4];
            for (int k = 0, n = 0; k < kPages; ++k)
                if (k != p) others[n++] = k;
            setndx2(shown, others[0], others[1], others[2], others[3]);
            for (int k = 0; k < kPages; ++k) pageEntry(*this, k)->setChecked(k == p);
            for (int g = 0; g < kTableGrids; ++g) tableGrid(*this, g)->setVisible(g / 2 == p);
            const TablePageView page = *TablePageView::of(*this, p);
            page.setupButton()->setVisible(true);
            page.helpButton()->setVisible(true);
            for (int i = 1; i < kGridRows; ++i)
                if (!page.grid(0)->TextMatrix(i, 0).isEmpty() || page.placeholder() != setupPlaceholder() ||
                    !page.grid(1)->TextMatrix(i, 0).isEmpty())
                    PlaybackBar(*this).setEnabled(PlaybackBar::Record, true);
            // One loop start for every row that holds an item.
            for (int r = 0; r < kTableRows; ++r)
                if (!tableitems[p][r][0].isEmpty() && vehicleConnected()) realTable();
        }
        if (!tabmousedown && vehicleConnected()) realTable();
    });
}

}  // namespace korvexa
