// The main window laid out at start-up for each screen-height case of small
// and large system fonts: places and sizes in twips from the cases' constants
// (the runtime rounds every place to whole pixels, 15 twips at 96 DPI).
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "korvexa/forms/form1.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/gauges_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/twips.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;

namespace {

// A place as the window reports it after setting: whole pixels of 15 twips.
double px(double twips) { return std::round(static_cast<float>(twips) / 15.0) * 15.0; }

double L(const QWidget* w) { return kx::twipsLeft(w); }
double T(const QWidget* w) { return kx::twipsTop(w); }
double Wd(const QWidget* w) { return kx::twipsWidth(w); }
double Ht(const QWidget* w) { return kx::twipsHeight(w); }

class LayoutTest : public kxtest::ProgramTest {
protected:
    // Loads the window on a screen of the given height (twips) whose work
    // area is 600 twips lower, 15360 twips wide.
    form1& start(int font, double screenH) {
        kx::ScreenMetrics m;
        m.screenWidth = 15360;
        m.screenHeight = screenH;
        m.workAreaWidth = W;
        m.workAreaHeight = H = screenH - 600;
        kx::setScreenMetricsOverride(m);
        kx::setSystemFontHeightOverride(font);
        return theform1();
    }
    double H = 0;
    const double W = 15360;
};

struct Case {
    int font;
    double screen;
    double readout;
    // factor set: a, c, e, i, j, l, z, q, p
    double a, c, e, i, j, l, z, q, p;
    // Trouble Codes: grid 0 height divisor, grid 1 Top gap, buttons' drop
    double dtcDiv, dtcGap, dtcDrop;
    double rowHeight, col0Width;
    int four26, four27, eight27, eight83;
    double picDy, picDx;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "font " << c.font << ", screen " << c.screen; }

const double A[] = {0.0445, 1.168, 1.29, 3.8, 2.5, 2300, 2, 5.2, 3.4};

class CaseTest : public LayoutTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CaseTest, PlacesFromTheCaseConstants) {
    const Case& c = GetParam();
    form1& f = start(c.font, c.screen);

    EXPECT_EQ(digitalsize, c.readout);
    EXPECT_DOUBLE_EQ(digitalsize8, c.readout * 0.7);
    EXPECT_EQ(L(&f), 0);
    EXPECT_EQ(T(&f), 0);
    EXPECT_EQ(Ht(&f), px(H));
    // SSTab1 in points; the page tab controls in twips.
    EXPECT_EQ(Ht(f.SSTab1), px(H * c.a * 20));
    EXPECT_EQ(Ht(f.SSTab2), px(H / c.c));
    EXPECT_EQ(T(f.Label8), px((Ht(f.SSTab1) / 20 + 10) * 20));
    // Table grids.
    EXPECT_EQ(Ht(f.MSHFlexGrid1[7]), px(H / c.e));
    EXPECT_EQ(f.MSHFlexGrid1[7]->RowHeight(5), c.rowHeight);
    EXPECT_EQ(f.MSHFlexGrid1[7]->ColWidth(0), c.col0Width);
    EXPECT_EQ(f.MSHFlexGrid1[7]->ColAlignment(1), 7);
    // Four-gauge grid and buttons.
    const double h = px(H / c.i), w = px(W / c.j);
    EXPECT_EQ(Ht(f.Label9[6]), h);
    EXPECT_EQ(Wd(f.Tachometer[6]), w);
    EXPECT_EQ(L(f.Label9[6]), px(w + 1750));
    EXPECT_EQ(L(f.Speedometer[6]), px(w + 1750));
    EXPECT_EQ(L(f.Label9[5]), 240);
    EXPECT_EQ(T(f.Label9[7]), px(H / 4.5 + h));
    EXPECT_EQ(T(f.Label3[7]), px(T(f.Label9[7]) - 200));
    EXPECT_EQ(T(f.Label9[6]), 360);
    EXPECT_EQ(L(f.Command1[5]), px(240 + c.l));
    EXPECT_EQ(L(f.Command6[5]), px(px(240 + c.l) + c.l / c.z));
    // Trouble Codes tab.
    const double g0 = px(H / c.dtcDiv);
    EXPECT_EQ(Ht(f.MSHFlexGrid2[0]), g0);
    EXPECT_EQ(T(f.MSHFlexGrid2[1]), px(g0 + c.dtcGap));
    EXPECT_EQ(T(f.ReReadDTC), px(px(g0 + c.dtcGap) + c.dtcDrop));
    // Analog gauge settings.
    EXPECT_EQ(f.Temperature[19]->property(26).toInt(), c.four26);
    EXPECT_EQ(f.Temperature[19]->property(27).toInt(), c.four27);
    EXPECT_EQ(f.Multi2[39]->property(27).toInt(), c.eight27);
    EXPECT_EQ(f.Multi2[39]->property(83).toInt(), c.eight83);
    // Eight-gauge sizes: the analog gauges 1.05 times the readout.
    EXPECT_EQ(Ht(f.Label10[9]), px(H / c.q));
    EXPECT_EQ(Wd(f.Tach2[9]), px(W / c.p * 1.05));
    // Gauge page pictures from the first readout.
    EXPECT_EQ(T(f.Image1[3]), px(360 + c.picDy));
    EXPECT_EQ(L(f.Image1[3]), px(240 + c.picDx));
}

// Small fonts: A 11520 and others, B 9000, C 7200; large: A 12288 and
// others, B 9216, C 7200, D 5760.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseTest,
    ::testing::Values(
        Case{16, 11520, 55, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], 2.79, 1300, 4200, 650,
             4480, 339, 20, 20, 0, 5000, 5500},
        Case{16, 9600, 65, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], 2.79, 1300, 4200, 650,
             4480, 339, 20, 20, 0, 5000, 5500},
        Case{16, 9000, 35, 0.043, 1.22, 1.4, 4, 2.5, 1800, 1.8, 6, 3.5, 3, 1100, 3000, 455, 3425, 337, 22,
             22, 0, 4000, 4000},
        Case{0, 7200, 20, 0.04, 1.34, 1.6, 5, 2.8, 1000, 1.05, 7.5, 3.8, 3.2, 875, 2125, 300, 2675, 333, 26,
             29, 8, 2500, 3000},
        Case{17, 12288, 65, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], 2.79, 1300, 4400, 650,
             4480, 341, 19, 18, 0, 5000, 5500},
        Case{20, 11520, 65, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8], 2.79, 1300, 4400, 650,
             4480, 341, 19, 18, 0, 5000, 5500},
        Case{20, 9216, 51, 0.043, 1.22, 1.4, 4, 2.5, 1800, 1.8, 6, 3.5, 3, 1100, 3000, 455, 3425, 341, 19,
             18, 0, 4000, 4000},
        Case{20, 7200, 20, 0.04, 1.34, 1.6, 5, 2.8, 1000, 1.05, 7.5, 3.8, 3.2, 875, 2125, 300, 2675, 341, 19,
             18, 8, 2500, 3000},
        Case{20, 5760, 30, 0.04, 1.37, 1.68, 5.5, 2.9, 700, 0.8, 7, 3.8, 3.5, 900, 1600, 100, 2275, 341, 19,
             18, 0, 5000, 5500}),
    [](const auto& info) {
        return (info.param.font > 16 ? std::string("Large") : std::string("Small")) +
               std::to_string(static_cast<int>(info.param.screen));
    });

TEST_F(LayoutTest, PlaybackBarEdgesAreFixed) {
    form1& f = start(16, 9000);
    // 105, 124, 219, 240, 259.2, 284.2, 394.2 points.
    EXPECT_EQ(L(f.Command5[0]), px(2100));
    EXPECT_EQ(L(f.Command5[1]), px(2480));
    EXPECT_EQ(L(f.Command5[6]), px(4380));
    EXPECT_EQ(L(f.Label13), px(4800));
    // The record number, "of" and the record count stand at their edges, or
    // a blank after the widest text before them where that lies further right
    // ("Rec." and a five-digit number do in this font).
    const auto placed = [](double edge, QLabel* before, const QString& widest) {
        const QFontMetrics m(before->font());
        return std::max(px(edge), L(before) + kx::pixelsToTwips(m.horizontalAdvance(widest) +
                                                                 m.horizontalAdvance(QLatin1Char(' '))));
    };
    EXPECT_EQ(L(f.Label21), placed(5184, f.Label13, f.Label13->text()));
    EXPECT_EQ(L(f.Label11), placed(5684, f.Label21, QStringLiteral("99999")));
    EXPECT_EQ(L(f.Label23), placed(6084, f.Label11, f.Label11->text()));
    EXPECT_EQ(L(f.unconnected), px(7884));
    EXPECT_EQ(T(f.connected), px(T(f.Label8) - 160));
}

// Eight-gauge grid and buttons of page 2 (slots 16 to 23), by screen height.
struct EightCase {
    int font;
    double screen;
    double gap, left, middle, right;
};

void PrintTo(const EightCase& c, std::ostream* os) { *os << "font " << c.font << ", screen " << c.screen; }

class EightTest : public LayoutTest, public ::testing::WithParamInterface<EightCase> {};

TEST_P(EightTest, GridAndButtons) {
    const EightCase& c = GetParam();
    form1& f = start(c.font, c.screen);
    const double w = Wd(f.Label10[0]), h = Ht(f.Label10[0]);
    QLabel* const* r = &f.Label10[16];
    QPushButton* const* b = &f.Command2[16];
    QPushButton* const* help = &f.Command7[16];
    // Columns 240, w + 600, 2w + 1000; rows 360, h + 1100, 2h + 1700.
    EXPECT_EQ(L(r[0]), 240);
    EXPECT_EQ(L(r[2]), 240);
    EXPECT_EQ(L(r[4]), px(w + 600));
    EXPECT_EQ(L(f.Multi2[21]), px(2 * w + 1000));
    EXPECT_EQ(L(r[7]), px(2 * w + 1000));
    EXPECT_EQ(T(r[5]), 360);
    EXPECT_EQ(T(r[6]), px(h + 1100));
    EXPECT_EQ(T(f.Label4[22]), px(px(h + 1100) - 200));
    EXPECT_EQ(T(f.Label4[17]), px(h + 900));
    EXPECT_EQ(T(r[7]), px(2 * h + 1700));
    EXPECT_EQ(T(f.temp2[20]), px(2 * h + 1700));
    // Buttons: rows from the left column's readouts, columns by the offsets.
    EXPECT_EQ(T(b[0]), px(360 + h + c.gap));
    EXPECT_EQ(T(b[2]), px(T(r[2]) + h + c.gap));
    EXPECT_EQ(L(b[1]), px(240 + c.left));
    EXPECT_EQ(L(b[3]), px(W / 2 - c.middle));
    EXPECT_EQ(L(b[4]), L(b[3]));
    EXPECT_EQ(T(b[4]), T(b[2]));
    EXPECT_EQ(L(b[5]), px(L(r[5]) + c.right));
    EXPECT_EQ(T(b[6]), T(b[1]));
    EXPECT_EQ(L(b[7]), L(b[5]));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(T(help[k]), T(b[k])) << k;
        EXPECT_EQ(L(help[k]), px(L(b[k]) + 1100)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, EightTest,
                         ::testing::Values(EightCase{16, 11520, 150, 1200, 650, 1700},
                                           EightCase{16, 9000, 150, 1200, 650, 1200},
                                           EightCase{16, 7200, 75, 700, 950, 700},
                                           EightCase{16, 7215, 150, 1200, 650, 1700},
                                           EightCase{20, 7200, 75, 700, 950, 700},
                                           EightCase{20, 9216, 150, 1200, 650, 1700}),
                         [](const auto& info) {
                             return (info.param.font > 16 ? std::string("Large") : std::string("Small")) +
                                    std::to_string(static_cast<int>(info.param.screen));
                         });

// Every control of a page lies within its page, none under its tab strip,
// which the page tab controls carry along their bottom edge (the main tabs
// carry theirs on top, above the page tab controls): on the screens of every
// case with the whole screen as work area, and on common screens with a task
// bar.
struct StripCase {
    int font;
    double screen, workArea;  // heights, twips
};

void PrintTo(const StripCase& c, std::ostream* os) {
    *os << "font " << c.font << ", screen " << c.screen << ", work area " << c.workArea;
}

class ScreenTest : public LayoutTest, public ::testing::WithParamInterface<StripCase> {
protected:
    form1& start() {
        const StripCase& c = GetParam();
        kx::ScreenMetrics m;
        m.screenWidth = m.workAreaWidth = c.screen * 4 / 3;
        m.screenHeight = c.screen;
        m.workAreaHeight = c.workArea;
        kx::setScreenMetricsOverride(m);
        kx::setSystemFontHeightOverride(c.font);
        workWidth = m.workAreaWidth;
        return theform1();
    }
    double workWidth = 0;
};

TEST_P(ScreenTest, NothingOfAPageUnderItsTabStrip) {
    form1& f = start();
    // The table page's two buttons side by side.
    for (int p = 0; p < 5; ++p) EXPECT_LT(f.Command8[p]->geometry().right(), f.Command3[p]->geometry().left());
    for (kx::SSTab* t : {f.SSTab2, f.SSTab3, f.SSTab4}) {
        EXPECT_EQ(t->TabOrientation(), kx::ssTabOrientationBottom);
        EXPECT_GE(t->y(), f.SSTab1->stripRect().bottom() + 1);
        const QRect strip = t->stripRect();
        for (int p = 0; p < t->Tabs(); ++p)
            for (QWidget* w : t->page(p)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                EXPECT_LT(w->geometry().bottom(), strip.top())
                    << t->objectName().toStdString() << " " << w->objectName().toStdString();
                EXPECT_LT(w->geometry().right(), t->width())
                    << t->objectName().toStdString() << " " << w->objectName().toStdString();
            }
    }
}

// The Trouble Codes page: each grid has the ten rows the page writes; the
// pending grid ends above the two buttons, however tall the screen, so that
// no row of a long list runs under them; the titles stand clear of their
// grids, their text whole.
TEST_P(ScreenTest, TroubleCodesPageNothingOverlaps) {
    form1& f = start();
    kx::MSHFlexGrid* const* grids = f.MSHFlexGrid2;
    QLabel* titles[2] = {f.Label16, f.Label18};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(grids[i]->Rows(), 10);
        const QRect title = titles[i]->geometry();
        EXPECT_LE(title.bottom(), grids[i]->geometry().top() - 1) << i;
        const QFontMetrics fm(titles[i]->font());
        EXPECT_LE(fm.capHeight() + fm.descent(), title.height()) << i;
        EXPECT_LE(fm.horizontalAdvance(titles[i]->text()), title.width()) << i;
    }
    for (QPushButton* b : {f.ReReadDTC, f.ClearDTCMIL})
        EXPECT_LT(grids[1]->geometry().bottom(), b->geometry().top()) << b->objectName().toStdString();
    // Layout C (7200 twips) puts the buttons over the last rows of its
    // 240-twip rows; the others below them.
    if (GetParam().screen == 7200) return;
    const double rows = kx::twipsTop(grids[1]) + 10 * (grids[1]->RowHeight(0) + 14);
    for (QPushButton* b : {f.ReReadDTC, f.ClearDTCMIL}) EXPECT_GE(kx::twipsTop(b), rows) << b->objectName().toStdString();
}

// "# Of Gauges:" stands beside its box, whole; a press anywhere on the box
// reaches the box.
TEST_P(ScreenTest, GaugeCountCaptionBesideItsBox) {
    form1& f = start();
    QLabel* captions[5] = {f.Label7, f.Label12, f.Label17, f.Label22, f.Label27};
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        QComboBox* box = f.gaugeCountBox(p);
        QLabel* caption = captions[p];
        EXPECT_LT(caption->geometry().right(), box->geometry().left());
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
        // Where the layout puts it, or as much further left as its text needs.
        const double text = kx::pixelsToTwips(caption->fontMetrics().horizontalAdvance(caption->text()));
        EXPECT_LE(kx::twipsLeft(caption), px(workWidth / 2 - 1200));
        EXPECT_GE(kx::twipsLeft(caption), std::min(px(workWidth / 2 - 1200), kx::twipsLeft(box) - 60 - text - 30));
    }
    f.show();
    f.SSTab1->setTab(2);
    QWidget* page = f.SSTab2->page(0);
    const QRect box = f.Combo1->geometry();
    for (QPoint at : {QPoint(box.left() + 2, box.center().y()), box.center(), QPoint(box.right() - 2, box.top() + 2)})
        EXPECT_EQ(page->childAt(at), f.Combo1) << at.x() << "," << at.y();
    // Nothing else of the page is under the caption.
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == f.Label7 || !kx::Visible(w)) continue;
        EXPECT_FALSE(w->geometry().intersects(f.Label7->geometry())) << w->objectName().toStdString();
    }
}

// The log's name stands between "File:" and the playback bar, over neither.
TEST_P(ScreenTest, LogNameClearOfItsCaptionAndTheBar) {
    form1& f = start();
    f.show();
    const int fileText = f.Label8->x() + f.Label8->fontMetrics().horizontalAdvance(f.Label8->text());
    EXPECT_GT(f.lbllogname->x(), fileText);
    EXPECT_LE(f.lbllogname->geometry().right(), f.Command5[0]->x());
}

// "Rec.", the record number, "of" and the record count stand apart, a blank
// at least between each text and the next, for a record number of five
// digits (a log holds at most 99,999 records); the MIL label after them.
TEST_P(ScreenTest, RecordNumbersStandApartFromTheirWords) {
    form1& f = start();
    f.show();
    const QString widest = QStringLiteral("99999");
    struct Pair {
        QLabel* before;
        QString text;
        QWidget* next;
    };
    const Pair pairs[] = {{f.Label13, f.Label13->text(), f.Label21},
                          {f.Label21, widest, f.Label11},
                          {f.Label11, f.Label11->text(), f.Label23},
                          {f.Label23, widest, f.EngineLight}};
    for (const Pair& p : pairs) {
        const QFontMetrics m(p.before->font());
        EXPECT_GE(p.next->x(), p.before->x() + m.horizontalAdvance(p.text) + m.horizontalAdvance(QLatin1Char(' ')))
            << p.next->objectName().toStdString();
        // The number's own label holds five digits.
        if (p.text == widest) {
            EXPECT_LE(m.horizontalAdvance(widest), p.before->width());
        }
    }
    EXPECT_GT(f.connected->x(), f.EngineLight->geometry().right());
}

// The eight-gauge buttons of a row end above the item names of the row
// below; the item names' text stands clear of the readouts under them.
TEST_P(ScreenTest, EightGaugeButtonsClearOfTheNextRowsNames) {
    form1& f = start();
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const int s = 8 * p;
        // Rows: top (positions 0, 3, 5), middle (1, 6), bottom (2, 4, 7).
        const int rows[2][3] = {{0, 3, 5}, {1, 6, -1}};
        const int below[2] = {1, 2};
        for (int r = 0; r < 2; ++r)
            for (int pos : rows[r]) {
                if (pos < 0) continue;
                const int name = f.Label4[s + below[r]]->y();
                EXPECT_LT(f.Command2[s + pos]->geometry().bottom(), name) << pos;
                EXPECT_LT(f.Command7[s + pos]->geometry().bottom(), name) << pos;
            }
        for (int pos = 0; pos < 8; ++pos) {
            QLabel* name = f.Label4[s + pos];
            EXPECT_TRUE(name->alignment() & Qt::AlignTop);
            EXPECT_LE(name->y() + name->fontMetrics().height(), f.Label10[s + pos]->y()) << pos;
        }
    }
    for (int s = 0; s < 20; ++s) {
        QLabel* name = f.Label3[s];
        EXPECT_LE(name->y() + name->fontMetrics().height(), f.Label9[s]->y()) << s;
    }
}

// The two Trouble Codes grids end at one edge: the pending grid's columns
// together are as wide as the stored grid's.
TEST_P(ScreenTest, TroubleCodesGridsEndAtOneEdge) {
    form1& f = start();
    auto columns = [](const kx::MSHFlexGrid* g) { return g->ColWidth(0) + g->ColWidth(1); };
    EXPECT_EQ(columns(f.MSHFlexGrid2[1]), columns(f.MSHFlexGrid2[0]));
}

// A Trouble Codes grid with more codes than it shows draws its vertical bar
// against its last column, wherever the work area's width puts the grid's
// right edge: the last column reaches the bar, and no column lies beside it.
// Where the case's columns are wider than the grid (a screen of no case of
// its own), the bar stands at the grid's right edge over their ends.
TEST_P(ScreenTest, TroubleCodesBarsStandAgainstTheirColumns) {
    form1& f = start();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        kx::MSHFlexGrid* g = f.MSHFlexGrid2[i];
        g->setRows(40);
        const QScrollBar* bar = g->verticalScrollBar();
        ASSERT_FALSE(bar->isHidden());
        EXPECT_LE(bar->geometry().right(), g->width() - 1);
        EXPECT_EQ(bar->height(), g->height());
        const auto columnAt = [g](int x) { return g->model().colAtX(kx::pixelsToTwips(x)); };
        if (columnAt(g->width() - bar->width()) != -1) {
            EXPECT_EQ(bar->geometry().right(), g->width() - 1);
            continue;
        }
        const int lastColumn = g->ColWidth(1) > 0 ? 1 : 0;
        EXPECT_EQ(columnAt(bar->x() - 1), lastColumn);
        EXPECT_EQ(columnAt(bar->x() + 1), -1);
    }
}

// The window cannot be made smaller than its layout: the tabs, the page
// buttons and the playback bar stay within reach.
TEST_P(ScreenTest, WindowNoSmallerThanItsLayout) {
    form1& f = start();
    f.show();
    f.resize(100, 100);
    kxtest::application().processEvents();
    QWidget* client = f.centralWidget();
    for (QWidget* w : kx::Controls{f.SSTab1, f.Label8, f.Command5[6], f.EngineLight, f.unconnected})
        EXPECT_TRUE(client->rect().contains(w->geometry())) << w->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest,
                         ::testing::Values(StripCase{16, 15360, 15360}, StripCase{16, 15360, 14760},
                                           StripCase{16, 11520, 11520}, StripCase{16, 11520, 10920},
                                           StripCase{16, 10800, 10200}, StripCase{16, 9000, 9000},
                                           StripCase{16, 7200, 7200}, StripCase{20, 12288, 12288},
                                           StripCase{20, 9216, 9216}, StripCase{20, 7200, 7200}),
                         [](const auto& info) {
                             return (info.param.font > 16 ? std::string("Large") : std::string("Small")) +
                                    std::to_string(static_cast<int>(info.param.screen)) + "_" +
                                    std::to_string(static_cast<int>(info.param.workArea));
                         });

}  // namespace
