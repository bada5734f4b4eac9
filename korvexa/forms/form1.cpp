// The main window's design: every control and menu entry with its design-time
// caption, visibility and place. Start-up (Form_Load) and the layout give them
// their run-time state.
#include "korvexa/forms/form1.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/pictures.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "platform/runtime/dialog_font.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

const QString kStandardTitle = QStringLiteral("Korvexa\u00AE for Windows - Tellmar Electronics");

namespace {

// The page tab controls of the table, gauge and graph pages: five tabs whose
// strip runs along the bottom edge, below the page's grids, slots or graph,
// which are placed from the top.
kx::SSTab* makePageTabs(QWidget* parent, const char* name) {
    // The five tabs match the loops of buildTablePages, buildGaugePages and buildGraphPages, which
    // run p from 0 to 4 and give each tab its caption. A changed count has to change in those
    // loops and in the sizes of the control arrays too.
    auto* t = new kx::SSTab(parent, 5);
    t->setObjectName(QLatin1String(name));
    t->setTabOrientation(kx::ssTabOrientationBottom);
    t->setTabHeight(255);
    kx::setTwipsGeometry(t, 0, 360, 11600, 7300);
    return t;
}

// Names one element of a control array: indexed("Label3", 7) gives "Label3(7)". The index is the
// array's own, running over all pages, so no two elements of an array share an object name.
QString indexed(const char* name, int i) {
    return QLatin1String(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// The menu creates the action and owns it, so the returned pointer is good for as long as the menu
// lives. Entries appear in the order of these calls.
QAction* makeAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Only creates the menu. It shows nowhere until a caller hands it to addMenu, which does not take
// ownership: the parent given here keeps it. The menu and the action that stands for it carry the
// same name, so a search by name finds either one, depending on the type asked for.
QMenu* makeMenu(QWidget* parent, const char* name, const QString& caption) {
    auto* m = new QMenu(caption, parent);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

// The pictures of the window, drawn rather than loaded.
QPixmap lampPicture(const QColor& colour) {
    // A new pixmap holds undefined pixels, hence the transparent fill before anything is painted.
    // The circle covers 2 to 18 of the 20 pixels each way, so its one-pixel outline, reaching half
    // a pixel further, is not clipped at the edge.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QRectF(2, 2, 16, 16));
    return pm;
}


// Runs a handler at the event boundary: the form stays alive while it runs,
// and a run-time error never escapes into the window system.
template <class F>
void handler(form1* f, F body) {
    // The scope is made before guard runs and ends after it, so the form still stands while guard
    // deals with an error raised by the body. Swapping the two would lose that.
    kx::HandlerScope scope(f);
    kx::guard(body);
}

}  // namespace

// The order matters. SSTab1 has to exist before the build methods ask it for their pages, and
// connectHandlers comes last because it connects controls and menu entries through member pointers
// that the build methods fill.
form1::form1() {
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(kStandardTitle);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("form1_client"));
    setCentralWidget(central);
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and 12000 by 9000 is 800
    // by 600 pixels.
    kx::setTwipsGeometry(this, 0, 0, 12000, 9000);

    SSTab1 = new kx::SSTab(central, 5);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The tabs end at 7900 twips. buildBars places its row from 7960 down on the same parent, so
    // the row stays in view whichever tab is chosen.
    kx::setTwipsGeometry(SSTab1, 0, 0, 11900, 7900);
    // The position in this array is the tab's index, and other code relies on the number: each
    // build method takes its page by it, and showConnection switches tab 4, the trouble codes, on
    // and off. Moving a caption alone would put it over the wrong page.
    const QString mainCaptions[5] = {QStringLiteral("Status"), QStringLiteral("Table"),
                                     QStringLiteral("Gauges"), QStringLiteral("Graphs"),
                                     QStringLiteral("Trouble Codes")};
    for (int i = 0; i < 5; ++i) SSTab1->setTabCaption(i, mainCaptions[i]);

    buildStatusTab();
    buildTablePages();
    buildGaugePages();
    buildGraphPages();
    buildTroubleCodesTab();
    buildBars();
    buildMenus();
    connectHandlers();
}

// The controls, menus and timer built below are given the form, one of its pages or one of its
// menus as parent, and Qt deletes children with their parent. The member pointers to them are
// therefore not deleted here.
form1::~form1() = default;

// Fills page 0. The texts set here are those of a window without a vehicle. showConnection later
// rewrites lblyesno and cmdConnect, and vinInUse reads the caption of lblVIN back while globVIN is
// empty, so that label serves as data as well as display.
void form1::buildStatusTab() {
    QWidget* page = SSTab1->page(0);
    Image2 = kx::makeLabel(page, QStringLiteral("Image2"), QString(), 4200, 600, 3600, 1140);
    Image2->setPixmap(namePlate(240, 76, 2, 2, 14, 40));
    // The label's 3600 by 1140 twips are 240 by 76 pixels at 15 twips a pixel, the same figures as
    // the first two arguments of namePlate. At another resolution the label has another size, and
    // scaling stretches the picture to fill it.
    Image2->setScaledContents(true);
    QFont title(QStringLiteral("Arial"));
    title.setPointSizeF(13.5);
    title.setBold(true);
    Label2 = kx::makeLabel(page, QStringLiteral("Label2"), QStringLiteral("OBD-II Diagnostic Scanner Version 1.11"),
                           2400, 1900, 7200, 360);
    Label2->setFont(title);
    Label2->setAlignment(Qt::AlignCenter);
    Label1 = kx::makeLabel(page, QStringLiteral("Label1"), QStringLiteral("For Windows "), 2400, 2300, 7200, 300);
    Label1->setFont(title);
    Label1->setAlignment(Qt::AlignCenter);

    // One row of the tab: a caption on the left and its value on the right. The label members are
    // held by address because the loop below creates the labels and stores them through these
    // pointers; before that the members point to nothing usable.
    struct Pair {
        QLabel** caption;
        const char* captionName;
        const char* captionText;
        QLabel** value;
        const char* valueName;
        const char* valueText;
    };
    const Pair pairs[] = {
        {&Label14, "Label14", "VIN # : ", &lblVIN, "lblVIN", "NOT DETECTED"},
        {&Label15, "Label15", "Connected :  ", &lblyesno, "lblyesno", "NO"},
        {&Label5, "Label5", "Model # :  ", &lblModelNum, "lblModelNum", ""},
        {&Label25, "Label25", "Firmware Version:  ", &Label28, "Label28", ""},
    };
    // The four rows stand at 2900, 3350, 3800 and 4250, and the last ends at 4550, clear of the
    // connect button at 5000. A fifth would just fit, from 4700 to 5000; a sixth would cover the
    // button.
    double top = 2900;
    QFont plain(QStringLiteral("Arial"));
    plain.setPointSizeF(12);
    plain.setBold(true);
    for (const Pair& p : pairs) {
        *p.caption =
            kx::makeLabel(page, QLatin1String(p.captionName), QString::fromUtf8(p.captionText), 3000, top, 3000, 300);
        (*p.caption)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*p.caption)->setFont(plain);
        *p.value =
            kx::makeLabel(page, QLatin1String(p.valueName), QString::fromUtf8(p.valueText), 6000, top, 4000, 300);
        (*p.value)->setFont(plain);
        top += 450;
    }
    // The caption is the one showConnection gives when no vehicle is connected, so the button
    // reads the same before and after the first draw.
    cmdConnect = kx::makeButton(page, QStringLiteral("cmdConnect"), QStringLiteral("CLICK HERE TO CONNECT"), 4200, 5000,
                                3600, 600);
}

void form1::buildTablePages() {
    QWidget* page = SSTab1->page(1);
    SSTab3 = makePageTabs(page, "SSTab3");
    for (int p = 0; p < 5; ++p) {
        SSTab3->setTabCaption(p, QStringLiteral("User ID %1").arg(p + 1));
        QWidget* tp = SSTab3->page(p);
        for (int side = 0; side < 2; ++side) {
            // Each page has two grids, the left one even and the right one odd: page 3 has grids 6
            // and 7. Code that goes from a page to its grids has to use the same formula.
            const int g = 2 * p + side;
            MSHFlexGrid1[g] = new kx::MSHFlexGrid(tp, 13, 2);
            MSHFlexGrid1[g]->setObjectName(indexed("MSHFlexGrid1", g));
            // The left grid runs from 120 to 5720 and the right one from 5820 to 11420, within the
            // 11600 of the tab control. The two columns set below take 5500 of the 5600, leaving
            // 100 for the grid's own lines and frame.
            kx::setTwipsGeometry(MSHFlexGrid1[g], 120 + side * 5700, 120, 5600, 5900);
            MSHFlexGrid1[g]->setColWidth(0, 3600);
            MSHFlexGrid1[g]->setColWidth(1, 1900);
        }
        Command3[p] = kx::makeButton(tp, indexed("Command3", p), QStringLiteral("Configure"), 9800, 6550, 975, 375);
        // The button ends at 9730, 70 twips short of Configure at 9800.
        Command8[p] = kx::makeButton(tp, indexed("Command8", p), QStringLiteral("?"), 9400, 6550, 330, 375);
        // The item help of the selected row: off until a row holds an item.
        Command8[p]->setEnabled(false);
    }
}

// Each page gets both layouts at once, four slots and eight slots over the same area, and the
// choice between them is a matter of visibility alone. The four-gauge labels and buttons start
// visible and the eight-gauge ones hidden. Code that switches a page has to hide one set as it
// shows the other.
void form1::buildGaugePages() {
    QWidget* page = SSTab1->page(2);
    SSTab2 = makePageTabs(page, "SSTab2");
    // The boxes and their labels are separate members rather than arrays, so these tables of
    // addresses give them a page index. The order has to agree with gaugeCountBox, which maps the
    // same index back to a box.
    QComboBox** combos[5] = {&Combo1, &Combo2, &Combo3, &Combo4, &Combo5};
    QLabel** comboLabels[5] = {&Label7, &Label12, &Label17, &Label22, &Label27};
    const char* comboNames[5] = {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"};
    const char* comboLabelNames[5] = {"Label7", "Label12", "Label17", "Label22", "Label27"};
    for (int p = 0; p < 5; ++p) {
        SSTab2->setTabCaption(p, QStringLiteral("User ID %1").arg(p + 1));
        QWidget* gp = SSTab2->page(p);
        // Four-gauge slots: positions 0 and 2 on the top row, 1 and 3 below;
        // 0 and 1 on the left, 2 and 3 on the right.
        for (int k = 0; k < 4; ++k) {
            // Slots are numbered through all pages: position 3 of page 2 is slot 11. The
            // eight-gauge layout counts on its own with a factor of 8, so a slot number means
            // nothing without its layout.
            const int s = 4 * p + k;
            // Positions fill a column first, then the next: 0 is at (240, 360), 1 at (240, 3850),
            // 2 at (6000, 360) and 3 at (6000, 3850).
            const double left = (k >= 2 ? 6000 : 240);
            const double top = (k % 2 == 1 ? 3850 : 360);
            Label3[s] = kx::makeLabel(gp, indexed("Label3", s), QString(), left, top - 240, 4800, 250);
            // An item name in the form's face, its text at the top of its
            // label, clear of the readout below it.
            Label3[s]->setFont(kx::dialogFont(8.25));
            // The label starts 240 twips above the readout but is 250 high, so its last 10 lie
            // over the readout's area. Text set lower in the label would run into that strip.
            Label3[s]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            Label9[s] = kx::makeLabel(gp, indexed("Label9", s), QString(), left, top, 4800, 2300);
            Label9[s]->setAlignment(Qt::AlignCenter);
            Label9[s]->setFrameShape(QFrame::Box);
            Label9[s]->setWordWrap(true);
            // Creates one dial over the exact rectangle of the readout Label9 and hides it. A slot
            // thus holds four dials and a readout stacked in one place, and code that shows one of
            // them has to hide the others. The lambda captures by reference, so it is only valid
            // within this turn of the loop.
            auto gauge = [&](const char* name, kx::GaugeDial dial) {
                auto* g = new kx::AGauge(gp, dial, false);
                g->setObjectName(indexed(name, s));
                kx::setTwipsGeometry(g, left, top, 4800, 2300);
                g->setVisible(false);
                return g;
            };
            Tachometer[s] = gauge("Tachometer", kx::GaugeDial::Tachometer);
            Speedometer[s] = gauge("Speedometer", kx::GaugeDial::Speedometer);
            MultiPurpose[s] = gauge("MultiPurpose", kx::GaugeDial::MultiPurpose);
            Temperature[s] = gauge("Temperature", kx::GaugeDial::Temperature);
            // The button starts 50 twips below the readout, which is 2300 high. The help button
            // ends at left + 2225, 75 short of this one.
            Command1[s] = kx::makeButton(gp, indexed("Command1", s), QStringLiteral("Configure"), left + 2300,
                                         top + 2350, 1200, 375);
            Command6[s] =
                kx::makeButton(gp, indexed("Command6", s), QStringLiteral("?"), left + 1850, top + 2350, 375, 375);
            // The item help of the slot: off until the slot holds an item.
            Command6[s]->setEnabled(false);
        }
        // Eight-gauge slots: three columns (positions 0-2, 3-4, 5-7) of three
        // rows around the gauge-count box; hidden until a page shows eight.
        for (int k = 0; k < 8; ++k) {
            // The same numbering with eight to a page: position 3 of page 2 is slot 19 here,
            // against 11 in the four-gauge layout.
            const int s = 8 * p + k;
            const int column = k < 3 ? 0 : (k < 5 ? 1 : 2);
            // Position 3 goes to row 0 and position 4 to row 2 of the middle column, which leaves
            // its middle cell free. Positions 5 to 7 become rows 0 to 2 of the last column.
            // Position 6, for example, is column 2, row 1, at left 7840 and top 2660.
            const int row = k < 3 ? k : (k == 3 ? 0 : (k == 4 ? 2 : k - 5));
            const double left = 240 + column * 3800;
            const double top = 360 + row * 2300;
            Label4[s] = kx::makeLabel(gp, indexed("Label4", s), QString(), left, top - 240, 2700, 250);
            Label4[s]->setFont(kx::dialogFont(8.25));
            Label4[s]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            Label10[s] = kx::makeLabel(gp, indexed("Label10", s), QString(), left, top, 2700, 2300);
            Label10[s]->setAlignment(Qt::AlignCenter);
            Label10[s]->setFrameShape(QFrame::Box);
            Label10[s]->setWordWrap(true);
            // As in the four-gauge loop, but narrower and with the last argument of AGauge true
            // instead of false. These dials hide themselves here, which is why the setVisible call
            // below lists only the labels and buttons.
            auto gauge = [&](const char* name, kx::GaugeDial dial) {
                auto* g = new kx::AGauge(gp, dial, true);
                g->setObjectName(indexed(name, s));
                kx::setTwipsGeometry(g, left, top, 2700, 2300);
                g->setVisible(false);
                return g;
            };
            Tach2[s] = gauge("Tach2", kx::GaugeDial::Tachometer);
            Speed2[s] = gauge("Speed2", kx::GaugeDial::Speedometer);
            Multi2[s] = gauge("Multi2", kx::GaugeDial::MultiPurpose);
            temp2[s] = gauge("temp2", kx::GaugeDial::Temperature);
            Command2[s] = kx::makeButton(gp, indexed("Command2", s), QStringLiteral("Configure"), left + 1400,
                                         top + 2350, 1200, 375);
            Command7[s] =
                kx::makeButton(gp, indexed("Command7", s), QStringLiteral("?"), left + 950, top + 2350, 375, 375);
            kx::setVisible({Label4[s], Label10[s], Command2[s], Command7[s]}, false);
            // Hiding and disabling are separate: once a page shows eight gauges the button comes
            // on view, and it must still be off while its slot is empty.
            Command7[s]->setEnabled(false);
        }
        *combos[p] = new QComboBox(gp);
        (*combos[p])->setObjectName(QLatin1String(comboNames[p]));
        // The box starts at 5600, 50 twips right of the end of its caption, which runs from 4200
        // to 5550.
        kx::setTwipsGeometry(*combos[p], 5600, 6650, 700, 315);
        *comboLabels[p] =
            kx::makeLabel(gp, QLatin1String(comboLabelNames[p]), QStringLiteral("# Of Gauges:"), 4200, 6650, 1350, 315);
        // The caption stands beside its box, its text against it.
        (*comboLabels[p])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Image1[p] = kx::makeLabel(gp, indexed("Image1", p), QString(), 300, 6550, 1200, 500);
        Image1[p]->setPixmap(namePlate(240, 76, 2, 2, 14, 40));
        Image1[p]->setScaledContents(true);
    }
}

// One graph and one button to a page, both indexed by the page itself, with no slot arithmetic.
// The button is enabled when made; enableSetupButtons sets the state of the graph pages' Setup
// buttons from the connection.
void form1::buildGraphPages() {
    QWidget* page = SSTab1->page(3);
    SSTab4 = makePageTabs(page, "SSTab4");
    for (int p = 0; p < 5; ++p) {
        SSTab4->setTabCaption(p, QStringLiteral("User ID %1").arg(p + 1));
        QWidget* gp = SSTab4->page(p);
        Pesgoa1[p] = new kx::Pesgoa(gp);
        Pesgoa1[p]->setObjectName(indexed("Pesgoa1", p));
        // The graph ends at 6120 twips, well above the button at 6600.
        kx::setTwipsGeometry(Pesgoa1[p], 120, 120, 11200, 6000);
        Command4[p] = kx::makeButton(gp, indexed("Command4", p), QStringLiteral("Configure"), 10000, 6600, 975, 375);
    }
}

// Two sections one above the other, each a title and a grid: index 0 under Label16 holds the
// stored codes' section and index 1 under Label18 the pending ones. The page can only be reached
// while showConnection leaves tab 4 enabled, that is with a vehicle connected.
void form1::buildTroubleCodesTab() {
    QWidget* page = SSTab1->page(4);
    Label16 = kx::makeLabel(page, QStringLiteral("Label16"), QStringLiteral("Diagnostic Trouble Codes"), 300, 500,
                            11000, 255);
    // The layout puts this title 210 twips above its grid: it is that high,
    // its text standing on its bottom edge, so the grid cuts none of it.
    Label18 = kx::makeLabel(page, QStringLiteral("Label18"), QStringLiteral("Pending Diagnostic Trouble Codes"), 300,
                            3900, 11000, 210);
    for (QLabel* title : {Label16, Label18}) title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    for (int i = 0; i < 2; ++i) {
        // Ten rows to start with; a reading with more codes gives the grid
        // more rows, and the vertical bar brings them on show.
        MSHFlexGrid2[i] = new kx::MSHFlexGrid(page, 10, 2);
        MSHFlexGrid2[i]->setObjectName(indexed("MSHFlexGrid2", i));
        // The first title ends at 755 and its grid starts at 760; the second ends at 4110, exactly
        // where its grid starts. The grids end at 3660 and 7010, so neither reaches the next title
        // at 3900 or the buttons at 7100.
        kx::setTwipsGeometry(MSHFlexGrid2[i], 300, i == 0 ? 760 : 4110, 11000, 2900);
        MSHFlexGrid2[i]->setColWidth(0, 8000);
        MSHFlexGrid2[i]->setColWidth(1, 2800);
        // With a vertical bar only, nothing can scroll sideways, so the columns have to fit the
        // width. They take 10800 of the 11000 twips and leave 200 towards the bar.
        MSHFlexGrid2[i]->setScrollBars(kx::flexScrollBarVertical);
    }
    ReReadDTC = kx::makeButton(page, QStringLiteral("ReReadDTC"), QStringLiteral("Read DTCs"), 300, 7100, 2200, 400);
    ClearDTCMIL =
        kx::makeButton(page, QStringLiteral("ClearDTCMIL"), QStringLiteral("Clear DTC and MIL"), 2700, 7100, 2200, 400);
}

// These controls are children of the central widget and not of a tab page, so they stay in view on
// all five tabs.
void form1::buildBars() {
    QWidget* c = centralWidget();
    const double top = 8000;
    Label8 = kx::makeLabel(c, QStringLiteral("Label8"), QStringLiteral("File:"), 120, top, 450, 255);
    lbllogname = kx::makeLabel(c, QStringLiteral("lbllogname"), QString(), 600, top, 1500, 255);
    // Captions and tips run in parallel, and the position in both is the button's index in
    // Command5: 0 goes to the beginning, 2 plays, 5 stops and 6 records. Step back is 3, after
    // Play, so the order on screen is not the usual one of a player.
    const char* bar[7] = {"|<", ">|", ">", "<", ">>", "[]", "O"};
    const char* tips[7] = {"Go to beginning", "Go to end", "Play", "Step back", "Step forward", "Stop",
                           "Record"};
    // The buttons stand 380 twips apart and are 360 wide. The first begins at 2100, where
    // lbllogname ends, and the last ends at 4740, before the "Rec." caption at 4800.
    for (int i = 0; i < 7; ++i) {
        Command5[i] =
            kx::makeButton(c, indexed("Command5", i), QLatin1String(bar[i]), 2100 + i * 380, top - 40, 360, 330);
        Command5[i]->setToolTip(QLatin1String(tips[i]));
    }
    Label13 = kx::makeLabel(c, QStringLiteral("Label13"), QStringLiteral("Rec."), 4800, top, 500, 255);
    // Label21 and Label23 are the blanks of the line "Rec. … of …" and start empty.
    Label21 = kx::makeLabel(c, QStringLiteral("Label21"), QString(), 5300, top, 700, 255);
    Label11 = kx::makeLabel(c, QStringLiteral("Label11"), QStringLiteral("of"), 6050, top, 300, 255);
    Label23 = kx::makeLabel(c, QStringLiteral("Label23"), QString(), 6400, top, 700, 255);
    // Has to be made before the showMil call below, which writes to it without checking the
    // pointer. Its text is left empty here because showMil sets both the text and the colours.
    EngineLight = kx::makeLabel(c, QStringLiteral("EngineLight"), QString(), 7200, top, 900, 255);
    EngineLight->setAlignment(Qt::AlignCenter);
    EngineLight->setAutoFillBackground(true);
    // Neither on nor off until the car has said.
    showMil(*this);
    // Both green lamps share this tip because they are the two halves of one blinking indicator,
    // and the user should not see the tip change as it blinks.
    const QString connectedTip = QStringLiteral("Connected:  Double Click to Disconnect");
    // The three lamps are stacked in one place and told apart by visibility alone. Code that shows
    // one has to hide the other two, as showConnection does.
    connected = kx::makeLabel(c, QStringLiteral("connected"), QString(), 8200, top - 40, 300, 300);
    connected->setPixmap(lampPicture(QColor(0, 200, 0)));
    connected->setToolTip(connectedTip);
    connected2 = kx::makeLabel(c, QStringLiteral("connected2"), QString(), 8200, top - 40, 300, 300);
    connected2->setPixmap(lampPicture(QColor(0, 110, 0)));
    connected2->setToolTip(connectedTip);
    unconnected = kx::makeLabel(c, QStringLiteral("unconnected"), QString(), 8200, top - 40, 300, 300);
    unconnected->setPixmap(lampPicture(QColor(200, 0, 0)));
    unconnected->setToolTip(QStringLiteral("Disconnected:  Double Click to Connect"));
    // Leaves only the red lamp showing, the same state showConnection draws without a vehicle.
    connected->setVisible(false);
    connected2->setVisible(false);

    // Made without an interval and not started, so it does not tick until other code starts it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

// The shortcut keys are the menus' own (F1, F2, F5, F6, F8, Ctrl+S). A key
// press is delivered either as an enabled entry's shortcut or as a key press
// to the window's key handling, never as both; the "Space", "(Insert)" and
// "(Delete)" in captions are text only, those keys belong to the key handler.
void form1::buildMenus() {
    // menuBar creates the bar on the first call. The five visible menus are added to it in the
    // order they are to stand, and the three popups are added last and then hidden.
    QMenuBar* bar = menuBar();

    mnuFile = makeMenu(this, "mnuFile", QStringLiteral("&File"));
    mnuOpenCFG = makeAction(mnuFile, "mnuOpenCFG", QStringLiteral("&Open Config File"));
    mnuNewConfig = makeAction(mnuFile, "mnuNewConfig", QStringLiteral("&Close Config File"));
    mnuSaveCFG = makeAction(mnuFile, "mnuSaveCFG", QStringLiteral("&Save Config File"));
    // Qt does not fire the shortcut of a disabled action, so Ctrl+S does nothing while the entry
    // is off. It is switched off at the end of this method and switched on by showConnection.
    mnuSaveCFG->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    mnuFile->addSeparator();
    mnuPrint = makeAction(mnuFile, "mnuPrint", QStringLiteral("&Print"));
    mnuFile->addSeparator();
    mnuExit = makeAction(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    bar->addMenu(mnuFile);

    mnuPage = makeMenu(this, "mnuPage", QStringLiteral("&Page"));
    mnuAddItem = makeAction(mnuPage, "mnuAddItem", QStringLiteral("Add Item              (Insert)"));
    mnuDeleteItems = makeAction(mnuPage, "mnuDeleteItems", QStringLiteral("Delete Item          (Delete)"));
    mnuConfigItem = makeAction(mnuPage, "mnuConfigItem", QStringLiteral("Configure Item"));
    mnuPage->addSeparator();
    mnuDTCcodes = makeAction(mnuPage, "mnuDTCcodes", QStringLiteral("Diagnostic &Trouble Codes"));
    mnuDTCcodes->setShortcut(QKeySequence(Qt::Key_F5));
    mnuFreezeFrameData = makeAction(mnuPage, "mnuFreezeFrameData", QStringLiteral("&Freeze Frame Data"));
    mnuFreezeFrameData->setShortcut(QKeySequence(Qt::Key_F6));
    mnuSelect = makeMenu(this, "mnuSelect", QStringLiteral("&Select"));
    mnuStatus = makeAction(mnuSelect, "mnuStatus", QStringLiteral("Status"));
    mnuTable = makeMenu(this, "mnuTable", QStringLiteral("Tables"));
    mnuGauges = makeMenu(this, "mnuGauges", QStringLiteral("Gauges"));
    mnuGraphs = makeMenu(this, "mnuGraphs", QStringLiteral("Graphs"));
    // The page entries are separate members, so these tables give them an index, which is the page
    // number from 0. The object names are built from the same index plus one and have to keep
    // matching the members.
    QAction** tables[5] = {&mnuUserID1, &mnuUserID2, &mnuUserID3, &mnuUserID4, &mnuUserID5};
    QAction** gauges[5] = {&mnuUserID1Ga, &mnuUserID2Ga, &mnuUserID3Ga, &mnuUserID4Ga, &mnuUserID5Ga};
    QAction** graphs[5] = {&mnuUserID1Gr, &mnuUserID2Gr, &mnuUserID3Gr, &mnuUserID4Gr, &mnuUserID5Gr};
    for (int k = 0; k < 5; ++k) {
        const QString caption = QStringLiteral("User ID %1").arg(k + 1);
        *tables[k] = mnuTable->addAction(caption);
        (*tables[k])->setObjectName(QStringLiteral("mnuUserID%1").arg(k + 1));
        *gauges[k] = mnuGauges->addAction(caption);
        (*gauges[k])->setObjectName(QStringLiteral("mnuUserID%1Ga").arg(k + 1));
        *graphs[k] = mnuGraphs->addAction(caption);
        (*graphs[k])->setObjectName(QStringLiteral("mnuUserID%1Gr").arg(k + 1));
        // Page 0 starts ticked in all three submenus. No action group ties the entries together,
        // and Qt flips a checkable action when it is triggered, so the code that changes the page
        // has to clear the old tick and set the new one itself.
        for (QAction* a : {*tables[k], *gauges[k], *graphs[k]}) {
            a->setCheckable(true);
            a->setChecked(k == 0);
        }
    }
    // The submenus are hung in only now, after Status and before Trouble Codes, so that the
    // entries follow the order of the main tabs.
    mnuSelect->addMenu(mnuTable);
    mnuSelect->addMenu(mnuGauges);
    mnuSelect->addMenu(mnuGraphs);
    mnuDTCs = makeAction(mnuSelect, "mnuDTCs", QStringLiteral("Trouble Codes"));
    mnuPage->addMenu(mnuSelect);
    bar->addMenu(mnuPage);

    mnuLog = makeMenu(this, "mnuLog", QStringLiteral("&Log"));
    mnuLogFile = makeAction(mnuLog, "mnuLogFile", QStringLiteral("&Create Log File"));
    // mnuStartStop_Click calls Form_KeyDown with key code 32, the space bar's, so the entry and
    // the key take the same path.
    mnuStartStop = makeAction(mnuLog, "mnuStartStop", QStringLiteral("&Start/Stop               Space"));
    mnuLog->addSeparator();
    // Stays enabled here, and showConnection enables it again when the vehicle goes: a log can be
    // played back without one.
    mnuOpenLog = makeAction(mnuLog, "mnuOpenLog", QStringLiteral("&Open Log File For Playback"));
    mnuLogToComma = makeAction(mnuLog, "mnuLogToComma", QStringLiteral("Export To Comma Delimited File"));
    bar->addMenu(mnuLog);

    mnuOptions = makeMenu(this, "mnuOptions", QStringLiteral("&Options"));
    // The caption is that of a window without a vehicle; showConnection swaps it for the
    // disconnect text and back.
    mnuConnected = makeAction(mnuOptions, "mnuConnected", QStringLiteral("Connect To Vehicle"));
    mnuConnected->setShortcut(QKeySequence(Qt::Key_F8));
    mnuSetComPort = makeAction(mnuOptions, "mnuSetComPort", QStringLiteral("&Select COM Port"));
    mnuClearDTCandMIL = makeAction(mnuOptions, "mnuClearDTCandMIL", QStringLiteral("&Clear DTC's and MIL"));
    mnuEnglishorMetric = makeAction(mnuOptions, "mnuEnglishorMetric",
                                    QStringLiteral("&English/Metric   (Change All Parameters)"));
    mnuChangeTabName = makeAction(mnuOptions, "mnuChangeTabName", QStringLiteral("Change &Tab Name"));
    bar->addMenu(mnuOptions);

    mnuHelp = makeMenu(this, "mnuHelp", QStringLiteral("&Help"));
    mnuProgramHelp = makeAction(mnuHelp, "mnuProgramHelp", QStringLiteral("&Program Help"));
    mnuProgramHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mnuItemHelp = makeAction(mnuHelp, "mnuItemHelp", QStringLiteral("&Item Help"));
    mnuItemHelp->setShortcut(QKeySequence(Qt::Key_F2));
    mnuHelp->addSeparator();
    mnuAbout = makeAction(mnuHelp, "mnuAbout", QStringLiteral("&About"));
    bar->addMenu(mnuHelp);

    // The category entries of the two item-list submenus.
    struct Category {
        // Each category needs two actions, one in the gauge slot popup and one in the table row
        // popup, because the two lead to different handling. Only the caption is shared.
        QAction** gaugeEntry;
        const char* gaugeName;
        QAction** tableEntry;
        const char* tableName;
        const char* caption;
    };
    // Both names are spelled out because the gauge name is not always the table name with a 2
    // added: mnuOperatingConditions2 pairs with mnuOperateConds, and mnuHydraulicSystems2 with
    // mnuHydSystems. The order of the rows is the order in both submenus.
    const Category categories[] = {
        {&mnuFuelSystem2, "mnuFuelSystem2", &mnuFuelSystem, "mnuFuelSystem", "Fuel System"},
        {&mnuOperatingConditions2, "mnuOperatingConditions2", &mnuOperateConds, "mnuOperateConds",
         "Operating Conditions"},
        {&mnuIgnition2, "mnuIgnition2", &mnuIgnition, "mnuIgnition", "Ignition"},
        {&mnuEmissions2, "mnuEmissions2", &mnuEmissions, "mnuEmissions", "Emissions"},
        {&mnuAccessories2, "mnuAccessories2", &mnuAccessories, "mnuAccessories", "Accessories"},
        {&mnuTransmission2, "mnuTransmission2", &mnuTransmission, "mnuTransmission", "Transmission"},
        {&mnuDiagnostics2, "mnuDiagnostics2", &mnuDiagnostics, "mnuDiagnostics", "Diagnostics"},
        {&mnuMisfire2, "mnuMisfire2", &mnuMisfire, "mnuMisfire", "Misfire"},
        {&mnuPerformance2, "mnuPerformance2", &mnuPerformance, "mnuPerformance", "Performance"},
        {&mnuHydraulicSystems2, "mnuHydraulicSystems2", &mnuHydSystems, "mnuHydSystems",
         "Hydraulic Systems"},
    };

    // Gauge slot popup.
    mnuChoose = makeMenu(this, "mnuChoose", QStringLiteral("Choose"));
    mnuSelectItem = makeMenu(this, "mnuSelectItem", QStringLiteral("Select Item"));
    mnuShowAllItems2 = makeAction(mnuSelectItem, "mnuShowAllItems2", QStringLiteral("Show All Items"));
    mnuSelectItem->addSeparator();
    for (const Category& c : categories)
        *c.gaugeEntry = makeAction(mnuSelectItem, c.gaugeName, QLatin1String(c.caption));
    mnuChoose->addMenu(mnuSelectItem);
    mnuAnalogGauge = makeMenu(this, "mnuAnalogGauge", QStringLiteral("Analog Gauge"));
    mnuTachometer = makeAction(mnuAnalogGauge, "mnuTachometer", QStringLiteral("Tachometer"));
    mnuSpeedometer = makeAction(mnuAnalogGauge, "mnuSpeedometer", QStringLiteral("Speedometer"));
    mnuMultiPurpose = makeAction(mnuAnalogGauge, "mnuMultiPurpose", QStringLiteral("Multi Purpose"));
    mnuTemperature = makeAction(mnuAnalogGauge, "mnuTemperature", QStringLiteral("Temperature"));
    // No kind is ticked at the start, as the slots begin with their text readout. There is no
    // action group here either, so exclusive ticks are up to the code that sets them.
    for (QAction* a : {mnuTachometer, mnuSpeedometer, mnuMultiPurpose, mnuTemperature}) a->setCheckable(true);
    mnuChoose->addMenu(mnuAnalogGauge);
    mnuDigitalGauge = makeAction(mnuChoose, "mnuDigitalGauge", QStringLiteral("Digital Gauge  (default)"));
    mnuChoose->addSeparator();
    mnuConfigure2 = makeAction(mnuChoose, "mnuConfigure2", QStringLiteral("Configure"));
    mnuDeleteGauge = makeAction(mnuChoose, "mnuDeleteGauge", QStringLiteral("Delete Gauge"));
    // This separator and the Help entry after it are hidden together; showing Help alone would
    // leave it without its line. The separator is kept in no member and has no name, unlike
    // mnuSeparate5 in the table popup.
    QAction* helpSeparator = mnuChoose->addSeparator();
    helpSeparator->setVisible(false);
    mnuHelp3 = makeAction(mnuChoose, "mnuHelp3", QStringLiteral("Help"));
    mnuHelp3->setVisible(false);

    // Table row popup.
    mnuChoose3 = makeMenu(this, "mnuChoose3", QStringLiteral("Choose3"));
    mnuItemList = makeMenu(this, "mnuItemList", QStringLiteral("Add Items"));
    mnuAll = makeAction(mnuItemList, "mnuAll", QStringLiteral("Show All Items"));
    mnuItemList->addSeparator();
    for (const Category& c : categories)
        *c.tableEntry = makeAction(mnuItemList, c.tableName, QLatin1String(c.caption));
    mnuChoose3->addMenu(mnuItemList);
    mnuDeleteItem = makeAction(mnuChoose3, "mnuDeleteItem", QStringLiteral("Delete Item"));
    mnuConfigureItem = makeAction(mnuChoose3, "mnuConfigureItem", QStringLiteral("Configure Item"));
    mnuSeparate5 = mnuChoose3->addSeparator();
    mnuSeparate5->setObjectName(QStringLiteral("mnuSeparate5"));
    mnuHelp2 = makeAction(mnuChoose3, "mnuHelp2", QStringLiteral("Help"));
    // These three act on the item of a row, and no row holds one yet. Add Items stays enabled,
    // since it is what fills an empty row.
    mnuDeleteItem->setEnabled(false);
    mnuConfigureItem->setEnabled(false);
    mnuHelp2->setEnabled(false);

    // Analog gauge kinds popup.
    mnu2Choose = makeMenu(this, "mnu2Choose", QStringLiteral("Choose2"));
    // The same four kinds as in mnuAnalogGauge, but separate actions that cannot be ticked. A
    // change to one set does not carry over to the other.
    mnu2Tachometer = makeAction(mnu2Choose, "mnu2Tachometer", QStringLiteral("Tachometer"));
    mnu2Speedometer = makeAction(mnu2Choose, "mnu2Speedometer", QStringLiteral("Speedometer"));
    mnu2MultiPurpose = makeAction(mnu2Choose, "mnu2MultiPurpose", QStringLiteral("Multi Purpose"));
    mnu2Temperature = makeAction(mnu2Choose, "mnu2Temperature", QStringLiteral("Temperature"));

    // The popups sit hidden in the menu bar.
    for (QMenu* m : {mnuChoose, mnuChoose3, mnu2Choose}) bar->addMenu(m)->setVisible(false);

    // English/Metric waits for a vehicle or a log.
    mnuEnglishorMetric->setEnabled(false);
    // The export needs a log opened for playback; the log reader enables it.
    mnuLogToComma->setEnabled(false);
    // The configuration commands check a file against the connected
    // vehicle: they start as a disconnect leaves them, and a connect enables
    // them.
    kx::setEnabled({mnuOpenCFG, mnuNewConfig, mnuSaveCFG}, false);
}

// Each connection names the form as its context, so Qt drops it when the form is destroyed. Each
// slot connected here goes through handler; a new one should too, or an error raised in it would
// escape into Qt's event loop.
void form1::connectHandlers() {
    connectPlaybackHandlers();
    connect(mnuExit, &QAction::triggered, this, [this] { handler(this, [this] { mnuExit_Click(); }); });
    connect(mnuProgramHelp, &QAction::triggered, this,
            [this] { handler(this, [this] { mnuProgramHelp_Click(); }); });
    connect(mnuPrint, &QAction::triggered, this, [this] { handler(this, [this] { mnuPrint_Click(); }); });
    connect(mnuClearDTCandMIL, &QAction::triggered, this,
            [this] { handler(this, [this] { mnuClearDTCandMIL_Click(); }); });
    connect(mnuEnglishorMetric, &QAction::triggered, this,
            [this] { handler(this, [this] { mnuEnglishorMetric_Click(); }); });
    connect(mnuAbout, &QAction::triggered, this, [this] { handler(this, [this] { mnuAbout_Click(); }); });
    connect(mnuSaveCFG, &QAction::triggered, this, [this] { handler(this, [this] { mnuSaveCFG_Click(); }); });
    connect(mnuNewConfig, &QAction::triggered, this, [this] { handler(this, [this] { mnuNewConfig_Click(); }); });
    connect(mnuOpenCFG, &QAction::triggered, this, [this] { handler(this, [this] { mnuOpenCFG_Click(); }); });
    connect(mnuLogToComma, &QAction::triggered, this, [this] { handler(this, [this] { mnuLogToComma_Click(); }); });
    // Trouble Codes page and freeze frame view.
    connect(ReReadDTC, &QPushButton::clicked, this, [this] { handler(this, [this] { ReReadDTC_Click(); }); });
    connect(ClearDTCMIL, &QPushButton::clicked, this, [this] { handler(this, [this] { ClearDTCMIL_Click(); }); });
    connect(mnuDTCcodes, &QAction::triggered, this, [this] { handler(this, [this] { mnuDTCcodes_Click(); }); });
    connect(mnuDTCs, &QAction::triggered, this, [this] { handler(this, [this] { mnuDTCs_Click(); }); });
    connect(mnuFreezeFrameData, &QAction::triggered, this,
            [this] { handler(this, [this] { mnuFreezeFrameData_Click(); }); });
    // The index is captured by value, because the loop variable is gone by the time a grid is
    // clicked.
    for (int i = 0; i < 2; ++i)
        connect(MSHFlexGrid2[i], &kx::MSHFlexGrid::Click, this,
                [this, i] { handler(this, [this, i] { MSHFlexGrid2_Click(i); }); });
    // Page renaming.
    connect(mnuChangeTabName, &QAction::triggered, this,
            [this] { handler(this, [this] { mnuChangeTabName_Click(); }); });
    // The signal delivers button and shift state as int while the handlers take int16_t, hence the
    // casts. The inner lambda copies the four arguments and runs before the outer one returns.
    connect(SSTab3, &kx::SSTab::MouseDown, this, [this](int b, int s, float x, float y) {
        handler(this, [=, this] { SSTab3_MouseDown(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y); });
    });
    connect(SSTab2, &kx::SSTab::MouseDown, this, [this](int b, int s, float x, float y) {
        handler(this, [=, this] { SSTab2_MouseDown(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y); });
    });
    connect(SSTab4, &kx::SSTab::MouseDown, this, [this](int b, int s, float x, float y) {
        handler(this, [=, this] { SSTab4_MouseDown(static_cast<int16_t>(b), static_cast<int16_t>(s), x, y); });
    });
    // Connect, disconnect and the COM port choice.
    connectConnectionHandlers();
    // The main tabs and the gauge page tabs.
    connectMainTabHandlers();
    // Table pages, item lists and item help.
    connectTableHandlers();
    connectCatalogueHandlers();
    // Gauge pages: slots, popups, kinds, gauge counts, item list.
    connectGaugeHandlers();
    // Graph pages: page tabs, Setup buttons, the graph item list.
    connectGraphHandlers();
    // The live loops' part in a graph point and in a release of the link.
    connectLiveHandlers();
    // Keys, page selection, recording and the Page menu commands.
    installKeyPreview();
    connectCommandHandlers();
}

// Maps a page number from 0 to 4 to its box, in the order buildGaugePages used. Any other number
// raises a subscript error instead of returning null, so callers need no null check but must be
// ready for the error.
QComboBox* form1::gaugeCountBox(int p) const {
    switch (p) {
        case 0: return Combo1;
        case 1: return Combo2;
        case 2: return Combo3;
        case 3: return Combo4;
        case 4: return Combo5;
        default: kx::raise(kx::vbErrSubscript);
    }
}

bool form1::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Activate runs when the main window becomes the program's active form
        // again, not when the user comes back from another application.
        const bool r = QMainWindow::event(e);
        // QMainWindow handles the event first, so Form_Activate runs on a window Qt has already
        // treated as active. takeActivation stands first in the condition and is therefore called
        // on each activation, even for an unloaded form; the other order would skip it then.
        if (takeActivation() && !unloaded()) handler(this, [this] { Form_Activate(); });
        return r;
    }
    return QMainWindow::event(e);
}

void form1::closeEvent(QCloseEvent* e) {
    // A close from the title bar unloads the main window, which ends the program.
    e->ignore();
    // The event is refused first, so Qt does not close the window by itself and unloadForm alone
    // decides what becomes of it. The event is not touched again after the unload.
    handler(this, [] { kx::unloadForm<form1>(); });
}

// Puts the recording state back to idle: not logging, no start or stop request waiting and no log
// named. It leaves the log recorder itself alone, and LOGPath keeps the last path;
// finishPendingStop is the one that closes the recorder when a stop is pending.
void form1::resetRecording() {
    LOGGING = false;
    startlogging = false;
    stoplogging = false;
    startstopkey = 0;
    LOGfile.clear();
}

// Gives the main window to code that is not handed a form1 reference, such as vinInUse, which
// reads the VIN label through it.
form1& theform1() { return kx::formInstance<form1>(); }

}  // namespace korvexa
