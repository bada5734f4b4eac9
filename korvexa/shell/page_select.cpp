// Page > Select > Tables, Gauges and Graphs: fifteen entries, one per data
// page, each bringing its page to the front and running the page's live loop
// inside the command. Also where the main window's command entries and
// buttons (page selection, recording, the Page menu's item commands) are
// connected to their handlers.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

QAction* const* entriesOf(form1& f, int kind) {
    static QAction* e[3][kPages];
    QAction* tables[kPages] = {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5};
    QAction* gauges[kPages] = {f.mnuUserID1Ga, f.mnuUserID2Ga, f.mnuUserID3Ga, f.mnuUserID4Ga, f.mnuUserID5Ga};
    QAction* graphs[kPages] = {f.mnuUserID1Gr, f.mnuUserID2Gr, f.mnuUserID3Gr, f.mnuUserID4Gr, f.mnuUserID5Gr};
    for (int k = 0; k < kPages; ++k) {
        e[0][k] = tables[k];
        e[1][k] = gauges[k];
        e[2][k] = graphs[k];
    }
    return e[kind - 1];
}

kx::SSTab* pageTabs(form1& f, int kind) {
    return kind == 1 ? f.SSTab3 : kind == 2 ? f.SSTab2 : f.SSTab4;
}

}  // namespace

void form1::mnuUserID_Click(int kind, int k) {
    kx::HandlerScope scope(this);
    if (kind < 1 || kind > 3 || k < 0 || k >= kPages) return;
    kx::SSTab* tabs = pageTabs(*this, kind);
    pageselect = true;
    SSTab1->setTab(kind);
    tabs->setTab(k);
    QAction* const* entries = entriesOf(*this, kind);
    for (int j = 0; j < kPages; ++j) entries[j]->setChecked(j == k);
    mnuChangeTabName->setEnabled(true);
    int16_t previous = int16_t(tabs->Tab());
    switch (kind) {
        case 1: SSTab3_Click(previous); break;
        case 2: SSTab2_Click(previous); break;
        default: SSTab4_Click(previous); break;
    }
    // The flag has served the tab changes of this command: a flag left over
    // would make the user's next tab change do nothing.
    pageselect = false;
    switch (kind) {
        case 1: realTable(); break;
        case 2: realGauge(); break;
        default: realGraph(); break;
    }
}

void form1::connectCommandHandlers() {
    auto run = [this](auto body) {
        return [this, body] {
            kx::HandlerScope scope(this);
            kx::guard(body);
        };
    };
    for (int kind = 1; kind <= 3; ++kind) {
        QAction* const* entries = entriesOf(*this, kind);
        for (int k = 0; k < kPages; ++k) {
            connect(entries[k], &QAction::triggered, this, run([this, kind, k] { mnuUserID_Click(kind, k); }));
        }
    }
    connect(mnuLogFile, &QAction::triggered, this, run([this] { mnuLogFile_Click(); }));
    connect(mnuStartStop, &QAction::triggered, this, run([this] { mnuStartStop_Click(); }));
    connect(Command5[6], &QPushButton::clicked, this, run([this] { recordButton_Click(); }));
    connect(Command5[5], &QPushButton::clicked, this, run([this] { stopButton_Click(); }));
    connect(mnuAddItem, &QAction::triggered, this, run([this] { mnuAddItem_Click(); }));
    connect(mnuDeleteItems, &QAction::triggered, this, run([this] { mnuDeleteItems_Click(); }));
    connect(mnuConfigItem, &QAction::triggered, this, run([this] { mnuConfigItem_Click(); }));
}

}  // namespace korvexa
