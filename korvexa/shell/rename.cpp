// Page renaming: Options > "Change &Tab Name" and a right-button press on a tab
// of the table, gauge or graph page tabs. A page's name lives on its tab, in
// tabnames and on its Page > Select entry.
#include <QAction>
#include <QComboBox>

#include <cmath>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form9.h"
#include "korvexa/layout/focus.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// How the name rule applies on one path.
struct NameRule {
    QString message;      // message of the "Invalid Tab Name" box
    QString title;        // title of the re-prompt ("" = the input box's default)
    bool endOnOldName;    // a re-prompt answered with the old name ends the loop
};

const NameRule kTableRule{QStringLiteral("New tab name to long"), QString(), true};
const NameRule kGaugeRule{QStringLiteral("New tab name to long"), QStringLiteral("New Tab Name"), false};
const NameRule kGraphRule{QStringLiteral("Tab name to long"), QStringLiteral("New Tab Name"), false};

bool invalidName(const QString& name) { return name.isEmpty() || name.size() > 30; }

// Asks for the name of tab k; the answer goes onto the tab. Cancel or an
// empty answer puts the old name back; with a rule, names outside 1 to 30
// characters are refused and asked for again.
void askTabName(kx::SSTab& tabs, int k, const QString& oldName, const NameRule* rule) {
    tabs.setTabCaption(k, kx::ui().inputBox(QStringLiteral("Enter New Tab Name"),
                                            QStringLiteral("New Tab Name"), tabs.TabCaption(k)));
    if (tabs.TabCaption(k).isEmpty()) tabs.setTabCaption(k, oldName);
    if (!rule) return;
    while (invalidName(tabs.TabCaption(k))) {
        kx::ui().msgBox(rule->message, kx::vbOKOnly, QStringLiteral("Invalid Tab Name"));
        tabs.setTabCaption(k, kx::ui().inputBox(QStringLiteral("Enter new tab name"), rule->title,
                                                tabs.TabCaption(k)));
        if (rule->endOnOldName && tabs.TabCaption(k) == oldName) break;
    }
}

// The tab under a press on a page-tab control, or -1 when the press is off
// the tab strip, which runs along the bottom edge: five tabs of equal width.
int tabUnder(const kx::SSTab& tabs, float X, float Y) {
    const auto Height = static_cast<float>(kx::twipsHeight(&tabs));
    const auto Width = static_cast<float>(kx::twipsWidth(&tabs));
    const auto TabHeight = static_cast<float>(tabs.TabHeight());
    if (!(Y >= static_cast<float>(Height - TabHeight))) return -1;
    const double t = std::floor(X / (double(Width) / 5));
    return t >= 0 && t <= 4 ? static_cast<int>(t) : -1;
}

}  // namespace

void form1::mnuChangeTabName_Click() {
    kx::trap(QStringLiteral("33 - "), [this] {
        cfgchanged = true;
        switch (SSTab1->Tab()) {
            case 1: {
                const int k = SSTab3->Tab();
                const QString oldName = SSTab3->Caption();
                askTabName(*SSTab3, k, oldName, &kTableRule);
                QAction* entries[5] = {mnuUserID1, mnuUserID2, mnuUserID3, mnuUserID4, mnuUserID5};
                kx::element(entries, k)->setText(SSTab3->TabCaption(k));
                kx::at(tabnames, k) = SSTab3->Caption();
                break;
            }
            case 2:
            case 3: {
                const bool gauges = SSTab1->Tab() == 2;
                kx::SSTab& tabs = gauges ? *SSTab2 : *SSTab4;
                const int k = tabs.Tab();
                const int i = (gauges ? 5 : 10) + k;
                const QString oldName = tabs.TabCaption(k);
                askTabName(tabs, k, oldName, nullptr);
                kx::at(tabnames, i) = tabs.Caption();
                QAction* ga[5] = {mnuUserID1Ga, mnuUserID2Ga, mnuUserID3Ga, mnuUserID4Ga, mnuUserID5Ga};
                QAction* gr[5] = {mnuUserID1Gr, mnuUserID2Gr, mnuUserID3Gr, mnuUserID4Gr, mnuUserID5Gr};
                kx::element(gauges ? ga : gr, k)->setText(tabs.TabCaption(k));
                break;
            }
            default:
                break;  // Status and Trouble Codes: no page to rename
        }
    });
}

void form1::SSTab3_MouseDown(int16_t Button, int16_t, float X, float Y) {
    kx::trap(QStringLiteral("119 - "), [=, this] {
        const int t = tabUnder(*SSTab3, X, Y);
        if (t < 0 || Button != 2) return;
        tabmousedown = true;
        cfgchanged = true;
        SSTab3->setTab(t);  // raises the page's click handler when the tab changes
        const int k = SSTab3->Tab();
        const QString oldName = SSTab3->Caption();
        askTabName(*SSTab3, k, oldName, &kTableRule);
        kx::at(tabnames, k) = SSTab3->Caption();
        if (SSTab3->Caption().isEmpty()) {
            SSTab3->setCaption(oldName);
            kx::at(tabnames, k) = oldName;
        }
        QAction* entries[5] = {mnuUserID1, mnuUserID2, mnuUserID3, mnuUserID4, mnuUserID5};
        kx::element(entries, k)->setText(SSTab3->Caption());
        disabletabletabstops(static_cast<int16_t>(k));
        for (int row = 0; row <= 25; ++row) {
            if (!tableitems[k][row][0].isEmpty()) realTable();
        }
    });
}

void form1::SSTab2_MouseDown(int16_t Button, int16_t, float X, float Y) {
    kx::trap(QStringLiteral("118 - "), [=, this] {
        tabmousedown = true;
        const int t = tabUnder(*SSTab2, X, Y);
        if (t >= 0 && Button == 2) {
            SSTab2->setTab(t);
            const int k = SSTab2->Tab();
            const QString oldName = SSTab2->Caption();
            askTabName(*SSTab2, k, oldName, &kGaugeRule);
            kx::at(tabnames, 5 + k) = SSTab2->Caption();
            if (SSTab2->Caption().isEmpty()) {
                SSTab2->setCaption(oldName);
                kx::at(tabnames, 5 + k) = oldName;
            }
            // The gauge item dialog's count follows the page's gauge-count box.
            theForm9().num_gauges = kx::toDouble(gaugeCountBox(k)->currentText());
            QAction* entries[5] = {mnuUserID1Ga, mnuUserID2Ga, mnuUserID3Ga, mnuUserID4Ga, mnuUserID5Ga};
            kx::element(entries, k)->setText(SSTab2->Caption());
            disablegaugetabstops(static_cast<int16_t>(k));
            for (int slot = 4 * k; slot <= 4 * k + 3; ++slot) {
                if (!gauge4items[slot][0].isEmpty()) realGauge();
            }
        }
        tabmousedown = false;
    });
}

void form1::SSTab4_MouseDown(int16_t Button, int16_t, float X, float Y) {
    kx::trap(QStringLiteral("120 - "), [=, this] {
        const int t = tabUnder(*SSTab4, X, Y);
        if (t < 0) return;
        if (Button == 1) {
            // A left click prepares the page and rebuilds its graph.
            if (pageselect) {
                pageselect = false;
                return;
            }
            SSTab4->setTab(t);
            initgraph();
            theForm5().OK_Click();
            return;
        }
        if (Button != 2) return;
        SSTab4->setTab(t);
        const int k = SSTab4->Tab();
        const QString oldName = SSTab4->Caption();
        askTabName(*SSTab4, k, oldName, &kGraphRule);
        kx::at(tabnames, 10 + k) = SSTab4->Caption();
        if (SSTab4->Caption().isEmpty()) {
            SSTab4->setCaption(oldName);
            kx::at(tabnames, 10 + k) = oldName;
        }
        QAction* entries[5] = {mnuUserID1Gr, mnuUserID2Gr, mnuUserID3Gr, mnuUserID4Gr, mnuUserID5Gr};
        kx::element(entries, k)->setText(SSTab4->Caption());
        disablegraphtabstops();
        theForm5().OK_Click();
    });
}

}  // namespace korvexa
