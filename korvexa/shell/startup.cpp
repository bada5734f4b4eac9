// Start-up of the program: the main window's Load handler. It brings up the
// splash (which searches for the scan tool), reads the state file, gives the
// page model its start values, prepares the page controls, lays the window
// out for the screen and the system font, centres the Status tab and writes
// the placeholders of the empty pages. It never talks to the vehicle.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <cmath>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

void setHeight(QLabel* l, double h) { kx::setTwipsHeight(l, h); }

}  // namespace

void form1::Form_Load() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("75 - "), [this] {
        exitbool = false;
        appHelpFile = programHelpFile();

        // The splash shows itself, waits a second and searches for the scan tool.
        thefrmSplash();
        // Exit Program in the search's dialog ended the run: Load goes no further.
        if (kx::programEnding()) return;

        delay(1);

        // State file: version (ignored), last log, last configuration, last
        // VIN. What a damaged file lacks is empty; start-up goes on.
        rememberStateFile();
        // A remembered configuration that is there but cannot be read (a
        // pipe, a folder, a device, no read access) is told now, by its name
        // and why, and stays remembered; one no longer there is not told.
        if (!CFGfile.isEmpty()) {
            try {
                kx::openRegularFile(CFGfile);
            } catch (const kx::VbError& e) {
                if (e.number() != kx::vbErrFileNotFound) kx::showStandardError(QStringLiteral("75 - "), e);
            }
        }

        mnuLogFile->setEnabled(false);
        mnuStartStop->setEnabled(false);
        ConfigVersion = QStringLiteral("Version 1.11");
        SSTab1->setTabEnabled(4, false);

        // Page model sizes.
        graphwidth = 1000;
        tablerows = 26;
        gridrows = 13;
        digitalsize8 = 14;
        theForm9().num_gauges = 4;

        theForm6().CommonDialog1.setProperty(kx::DISPID_CDL_MaxFileSize, 260);

        // Gauge-count boxes.
        for (int p = 0; p < kPages; ++p) {
            QComboBox* c = gaugeCountBox(p);
            c->addItem(QStringLiteral("4"));
            c->addItem(QStringLiteral("8"));
        }
        for (int p = 0; p < kPages; ++p) gaugeCountBox(p)->setCurrentIndex(0);
        // The Trouble Codes Configure dialog's interval box (adding items
        // leaves the box's text as it was).
        {
            QComboBox* c = theform3().Combo1;
            const QString text = c->currentText();
            for (const char* interval : {"10 seconds", "20 seconds", "30 seconds"})
                c->addItem(QLatin1String(interval));
            c->setEditText(text);
        }

        if (!vehicleConnected()) {
            graphrec = 1;
            graphpoint = 1;
            cnt = 1;
        } else {
            cnt = 0;
        }

        for (int i = 0; i < kPageNames; ++i) tabnames[i] = QStringLiteral("User ID %1").arg(i % 5 + 1);

        // Four-gauge slots.
        for (int i = 0; i < kGauge4Slots; ++i) {
            graphengmet[i] = 1;
            gauge4itemrow[i] = -1;
            gauge4type[i] = 0;
            gauge4engmet[i] = 1;
            Command1[i]->setFocusPolicy(Qt::NoFocus);
            Command1[i]->setText(QStringLiteral("Setup"));
            Command6[i]->setFocusPolicy(Qt::NoFocus);
            Tachometer[i]->setTabStop(false);
            Speedometer[i]->setTabStop(false);
            MultiPurpose[i]->setTabStop(false);
            Temperature[i]->setTabStop(false);
        }

        // Eight-gauge slots.
        for (int i = 0; i < kGauge8Slots; ++i) {
            gauge8engmet[i] = 1;
            Command2[i]->setText(QStringLiteral("Setup"));
            Command2[i]->setFocusPolicy(Qt::NoFocus);
            Command7[i]->setFocusPolicy(Qt::NoFocus);
            Tach2[i]->setTabStop(false);
            Speed2[i]->setTabStop(false);
            Multi2[i]->setTabStop(false);
            temp2[i]->setTabStop(false);
            graphminmax[i] = -9999;
        }

        for (int r = 0; r < kTableRows; ++r)
            for (int p = 0; p < kPages; ++p) tableengmet[p][r] = 1;

        // The playback bar starts disabled and out of the focus order.
        for (QPushButton* b : Command5) {
            b->setEnabled(false);
            b->setFocusPolicy(Qt::NoFocus);
        }

        for (int p = 0; p < kPages; ++p) {
            for (int g = 0; g < 5; ++g) graphitemrow[g][p] = -1;
            GaugesPerPage[p] = 4;
            Command3[p]->setFocusPolicy(Qt::NoFocus);
            Command8[p]->setFocusPolicy(Qt::NoFocus);
            Command4[p]->setFocusPolicy(Qt::NoFocus);
            Pesgoa1[p]->setProperty(kx::DISPID_PESGOA_17, false);
            Pesgoa1[p]->setProperty(kx::DISPID_PESGOA_14, false);
            Command3[p]->setText(QStringLiteral("Setup"));
            Command4[p]->setText(QStringLiteral("Setup"));
        }
        // The Setup buttons offer the items of a vehicle or of a log played:
        // off until a connect or a log turns them on.
        enableSetupButtons(*this, false);

        for (kx::MSHFlexGrid* g : MSHFlexGrid1) g->setTabStop(false);
        for (long long r = 0; r <= kx::saturate(tablerows); ++r) kx::at(tablerowused, r) = -1;
        for (int i = 0; i <= 20; ++i) gauge4savetype[i] = 0;

        // The Configure Item dialog: digital selected, fast selected, every
        // frame but Gauge Type off.
        form4StartupState();

        // The Graph Configure dialog's Select Item buttons start disabled.
        for (QPushButton* b : theForm5().Command5) b->setEnabled(false);

        MSHFlexGrid2[0]->setTextMatrix(0, 0, QStringLiteral("Click [Read DTCs] Button to get DTCs"));

        SSTab2->setTab(0);
        SSTab3->setTab(0);
        SSTab4->setTab(0);
        SSTab1->setTab(0);

        // Slots not shown at start.
        const double hide4[][2] = {{6, 7}, {10, 11}, {14, 15}, {18, 19}};
        for (const auto& r : hide4) {
            double first = r[0], last = r[1];
            hide4slots(first, last);
        }
        const double hide8[][2] = {{11, 15}, {19, 23}, {27, 31}, {35, 39}};
        for (const auto& r : hide8) {
            double first = r[0], last = r[1];
            hide8slots(first, last);
        }
        Combo1->setVisible(true);
        Combo5->setVisible(false);

        // The Status tab's lines take the title's height.
        const double h2 = kx::twipsHeight(Label2);
        for (QLabel* l : {Label1, Label14, lblVIN, Label15, lblyesno, Label5, lblModelNum, Label25, Label28})
            setHeight(l, h2);

        // Layout for the system font.
        displaytype();
        double u;
        const bool large = fontmetrics.tmHeight > 16;
        if (large) {
            layoutlargefonts();
            u = kx::twipsHeight(Label2) / 2.5;
        } else {
            layoutsmallfonts();
            u = kx::twipsHeight(Label2) / 2;
        }

        // Status tab geometry.
        const double H = SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaHeight).toDouble();
        const double T = SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaTop).toDouble();
        const double W = SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaWidth).toDouble();
        const double X = kx::twipsLeft(this);
        const double m = H / 2 + T - kx::twipsHeight(Image2) + u;
        kx::setTwipsTop(Image2, m - kx::twipsHeight(Image2) - u / 2 - 9 * u);
        const double b = kx::twipsTop(Image2) + kx::twipsHeight(Image2);
        kx::setTwipsTop(Label2, b + u);
        kx::setTwipsTop(Label1, large ? b + 3.5 * u : b + 3 * u);
        kx::setTwipsTop(Label14, b + 6 * u);
        kx::setTwipsTop(Label15, b + 9 * u);
        kx::setTwipsTop(Label5, b + 12 * u);
        kx::setTwipsTop(Label25, b + 15 * u);
        kx::setTwipsTop(cmdConnect, b + 18 * u);
        for (QWidget* w : kx::Controls{Image2, cmdConnect, Label2, Label1})
            kx::setTwipsLeft(w, std::floor((W - kx::twipsWidth(w)) / 2) + X);
        const std::pair<QLabel*, QLabel*> pairs[] = {
            {Label14, lblVIN}, {Label15, lblyesno}, {Label5, lblModelNum}, {Label25, Label28}};
        for (const auto& [caption, value] : pairs) {
            kx::setTwipsLeft(caption, std::floor(W / 2) + (X - kx::twipsWidth(caption)));
            kx::setTwipsLeft(value, std::floor(W / 2) + X);
            kx::setTwipsTop(value, kx::twipsTop(caption));
        }

        // Placeholders of the empty pages.
        const QString text = emptyPagePlaceholder();
        for (int p = 0; p < kPages; ++p) {
            MSHFlexGrid1[2 * p]->setTextMatrix(0, 0, text);
            QFont f = Label9[4 * p]->font();
            f.setPointSizeF(12);
            Label9[4 * p]->setFont(f);
            Label9[4 * p]->setText(text);
        }

        // Final states. The Status tab is on show: its Page item commands are
        // off, as the tab sets them.
        kx::setEnabled({mnuAddItem, mnuDeleteItems, mnuConfigItem}, false);
        mnuItemHelp->setEnabled(false);
        mnuEnglishorMetric->setEnabled(false);
        mnuChangeTabName->setEnabled(false);
        Command5[6]->setEnabled(false);
        SSTab2->setTab(0);
        SSTab3->setTab(0);
        SSTab4->setTab(0);
        SSTab1->setTab(0);
    });
}

}  // namespace korvexa
