#include "korvexa/layout/layout.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/layout/layout_cases.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

TextMetrics fontmetrics;
double digitalsize8 = 0;
QString digitalfont;

QString displaytype() {
    fontmetrics.tmHeight = static_cast<int16_t>(kx::systemFontHeight());
    return QStringLiteral("VGA");
}

namespace {

// Every place and size is a single-precision number of twips (points for the
// controls standing directly on the window, see putstuff).
void putLeft(QWidget* w, double v) { kx::setTwipsLeft(w, static_cast<float>(v)); }
void putTop(QWidget* w, double v) { kx::setTwipsTop(w, static_cast<float>(v)); }
void putWidth(QWidget* w, double v) { kx::setTwipsWidth(w, static_cast<float>(v)); }
void putHeight(QWidget* w, double v) { kx::setTwipsHeight(w, static_cast<float>(v)); }
double getLeft(const QWidget* w) { return kx::twipsLeft(w); }
double getTop(const QWidget* w) { return kx::twipsTop(w); }
double getWidth(const QWidget* w) { return kx::twipsWidth(w); }
double getHeight(const QWidget* w) { return kx::twipsHeight(w); }

// The work area, read afresh at every use as a single-precision number.
double workHeight(const form1& f) { return f.SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaHeight).toFloat(); }
double workWidth(const form1& f) { return f.SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaWidth).toFloat(); }

int slotIndex(double slot) { return kx::cint(slot); }

// Slot s of a gauge layout; a slot out of range raises 340.
GaugeSlotView slot4(form1& f, long long s) { return GaugeSlotView::element(f, kGauge4PerPage, s); }
GaugeSlotView slot8(form1& f, long long s) { return GaugeSlotView::element(f, kGauge8PerPage, s); }

// The first readout of the four-gauge layout, where the pictures and the
// right column are measured from.
QLabel* firstReadout(form1& f) { return slot4(f, 0).readout(); }

// Space between a gauge-count box and the end of its caption, twips.
constexpr double kCaptionGap = 60;

// Space between the pending-code grid and the buttons under it, twips.
constexpr double kButtonGap = 60;

void setLabelFont(QLabel* l, const QString& name, double size) {
    QFont font = l->font();
    font.setFamily(name);
    font.setPointSizeF(size);
    l->setFont(font);
}

// The Trouble Codes tab of one case.
void placeTroubleCodes(form1& f, const DtcSettings& d) {
    kx::MSHFlexGrid* g0 = f.MSHFlexGrid2[0];
    kx::MSHFlexGrid* g1 = f.MSHFlexGrid2[1];
    putHeight(g0, workHeight(f) / d.grid0HeightDivisor);
    putHeight(g1, d.grid1HeightDivisor != 0 ? workHeight(f) / d.grid1HeightDivisor : getHeight(g0));
    putWidth(g0, workWidth(f) / d.widthDivisor);
    putWidth(g1, d.grid1WidthFromGrid0 ? getWidth(g0) : workWidth(f) / d.widthDivisor);
    putWidth(f.Label16, getWidth(g0));
    putWidth(f.Label18, getWidth(g0));
    putTop(g1, getHeight(g0) + d.grid1TopGap);
    putTop(f.Label18, getTop(g1) - d.label18Rise);
    putTop(f.ClearDTCMIL, getTop(g1) + d.buttonsDrop);
    putTop(f.ReReadDTC, getTop(g1) + d.buttonsDrop);
    // Grid 1 ends above the two buttons: on a screen taller than its case's,
    // or in a case whose buttons drop less than the grid's height, a list
    // longer than the rows above them scrolls rather than run under them.
    const double aboveButtons = getTop(f.ReReadDTC) - kButtonGap - getTop(g1);
    if (getHeight(g1) > aboveButtons) putHeight(g1, aboveButtons);
    g0->setFontSize(d.fontSize);
    g1->setFontSize(d.fontSize);
    g0->setColWidth(0, d.grid0Col0);
    g0->setColWidth(1, d.grid0Col1);
    g1->setColWidth(0, d.grid1Col0);
    // The pending grid uses column 0 only; its column 1 takes what is left
    // of the stored grid's two columns, so both grids end at one edge (in
    // most cases column 0 spans both already and column 1 is hidden).
    g1->setColWidth(1, std::max(0.0, d.grid0Col0 + d.grid0Col1 - d.grid1Col0));
}

void setTableGrids(form1& f, const TableGridSettings& s) {
    for (int i = 0; i < kTableGrids; ++i) {
        kx::MSHFlexGrid* g = tableGrid(f, i);
        g->setRowHeight(-1, s.rowHeight);
        g->setFontSize(s.fontSize);
        g->setFontName(QStringLiteral("Arial Narrow"));
        g->setColAlignment(1, 7);
        if (s.alignCol0) g->setColAlignment(0, 1);
        g->setColWidth(0, s.col0Width);
        g->setColWidth(1, s.col1Width);
    }
}

void setGaugeDisplay(form1& f, const GaugeSettings& s) {
    for (const GaugeSlotView& v : GaugeSlotView::all(f, kGauge4PerPage)) {
        for (kx::AGauge* g : {v.dial(GaugeTachometer), v.dial(GaugeSpeedometer), v.dial(GaugeMultiPurpose),
                              v.dial(GaugeTemperature)}) {
            g->setProperty(kx::DISPID_AGAUGE_DisplaySetting26, static_cast<int16_t>(s.four26));
            g->setProperty(kx::DISPID_AGAUGE_DisplaySetting27, static_cast<int16_t>(s.four27));
        }
    }
    for (const GaugeSlotView& v : GaugeSlotView::all(f, kGauge8PerPage)) {
        for (kx::AGauge* g : {v.dial(GaugeTachometer), v.dial(GaugeSpeedometer), v.dial(GaugeMultiPurpose),
                              v.dial(GaugeTemperature)}) {
            g->setProperty(kx::DISPID_AGAUGE_DisplaySetting26, static_cast<int16_t>(s.eight26));
            g->setProperty(kx::DISPID_AGAUGE_DisplaySetting27, static_cast<int16_t>(s.eight27));
            if (s.eight83 != 0)
                g->setProperty(kx::DISPID_AGAUGE_DisplaySetting83, static_cast<int16_t>(s.eight83));
        }
    }
}

// The layout is fixed: a window made smaller than it would cut off the tabs,
// the page buttons and the playback bar with no way to reach them. What the
// layout placed on the window's client area is its minimum size.
void keepLayoutReachable(form1& f) {
    QWidget* client = f.centralWidget();
    QRect extent;
    for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) extent |= w->geometry();
    client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

// The frame both procedures share: record the screen, fit the window to the
// work area at the top left corner, pick the case by the exact screen height
// and run its steps, putstuff among them.
void layoutFrame(LayoutCase (*choose)(double)) {
    kx::trap(
        QStringLiteral("M2 - 1 - "),
        [choose] {
            form1& f = theform1();
            const kx::ScreenMetrics s = kx::screenMetrics();
            f.scrnwdth = s.screenWidth;
            f.scrnhgt = s.screenHeight;
            kx::setTwipsHeight(&f, static_cast<float>(workHeight(f)));
            kx::setTwipsWidth(&f, static_cast<float>(workWidth(f)));
            kx::setTwipsLeft(&f, 0);
            kx::setTwipsTop(&f, 0);
            const LayoutCase c = choose(f.scrnhgt);
            const CaseSettings& cs = *c.settings;
            digitalfont = QStringLiteral("Arial Narrow");
            digitalsize = c.readoutSize;
            placeTroubleCodes(f, cs.dtc);
            setTableGrids(f, cs.grids);
            setGaugeDisplay(f, cs.gauges);
            f.putstuff(*c.factors, digitalfont, digitalsize);
            for (const GaugePageView& page : GaugePageView::all(f)) {
                putTop(page.picture(), getTop(firstReadout(f)) + cs.pictureDy);
                putLeft(page.picture(), getLeft(firstReadout(f)) + cs.pictureDx);
            }
        },
        kx::ErrorText::NumberOnly);
    keepLayoutReachable(theform1());
}

}  // namespace

void layoutsmallfonts() { layoutFrame(&smallFontCase); }
void layoutlargefonts() { layoutFrame(&largeFontCase); }

// Sizes and places the tab controls, the playback bar and the controls of the
// table, gauge and graph pages from the work area and one factor set.
void form1::putstuff(const FactorSet& factors, const QString& newfont, double newsize) {
    kx::trap(
        QStringLiteral("76 - "),
        [&] {
            form1& w = *this;
            auto H = [&w] { return workHeight(w); };
            auto W = [&w] { return workWidth(w); };
            // The window's client area measures in points.
            constexpr double pt = kx::kTwipsPerPoint;
            auto setPt = [](void (*set)(QWidget*, double), QWidget* x, double points) {
                set(x, static_cast<float>(points) * pt);
            };

            // Tab controls.
            setPt(kx::setTwipsHeight, SSTab1, H() * factors.mainTabsHeight);
            setPt(kx::setTwipsWidth, SSTab1, W() * factors.mainTabsWidth);
            for (kx::SSTab* t : {SSTab2, SSTab3, SSTab4}) {
                putHeight(t, H() / factors.pageTabsHeightDivisor);
                putWidth(t, W() / factors.pageTabsWidthDivisor);
            }

            // Playback bar, MIL label and status pictures, in one row under
            // SSTab1. The left edges are chained from the values set, not read
            // back, so the row's edges stay fixed whatever pixel size rounds them.
            setPt(kx::setTwipsLeft, Label8, 6);
            setPt(kx::setTwipsTop, Label8, getHeight(SSTab1) / pt + 10);
            const double row = getTop(Label8) / pt;
            for (QWidget* x : kx::Controls{lbllogname, Command5[0], Command5[1], Command5[2], Command5[3], Command5[4],
                                           Command5[5], Command5[6], Label13, Label21, Label11, Label23, EngineLight})
                setPt(kx::setTwipsTop, x, row);
            for (QWidget* x : {connected, connected2, unconnected}) setPt(kx::setTwipsTop, x, row - 8);
            float edge = 6.0f * 3.5f;
            setPt(kx::setTwipsLeft, lbllogname, edge);
            // "File:" can be wider in this font than the row leaves it: the
            // log's name starts after its text.
            if (const int after = Label8->x() + Label8->fontMetrics().horizontalAdvance(Label8->text()) + 4;
                lbllogname->x() < after)
                lbllogname->move(after, lbllogname->y());
            edge = static_cast<float>(edge * 5.0);
            float bar[7];
            for (int x = 0; x < 7; ++x) {
                if (x > 0) edge = static_cast<float>(edge + 19.0);
                bar[x] = edge;
                setPt(kx::setTwipsLeft, Command5[x], edge);
            }
            edge = static_cast<float>(bar[5] * 1.2);
            setPt(kx::setTwipsLeft, Label13, edge);
            edge = static_cast<float>(edge * 1.08);
            setPt(kx::setTwipsLeft, Label21, edge);
            edge = static_cast<float>(edge + 25.0);
            setPt(kx::setTwipsLeft, Label11, edge);
            edge = static_cast<float>(edge + 20.0);
            setPt(kx::setTwipsLeft, Label23, edge);
            edge = static_cast<float>(edge + 40.0);
            setPt(kx::setTwipsLeft, EngineLight, edge);
            edge = static_cast<float>(edge + 50.0);
            for (QWidget* x : {connected, connected2, unconnected}) setPt(kx::setTwipsLeft, x, edge);
            // "Rec.", the record number, "of" and the record count can be
            // wider in this font than the row leaves them: each starts a blank
            // after the widest text of the one before (a record number has at
            // most five digits), and the MIL label and pictures after them.
            auto clearOf = [](QLabel* before, const QString& widest, std::initializer_list<QWidget*> next) {
                const QFontMetrics m(before->font());
                const int end = before->x() + m.horizontalAdvance(widest) + m.horizontalAdvance(QLatin1Char(' '));
                for (QWidget* x : next)
                    if (x->x() < end) x->move(end, x->y());
            };
            const QString widestRecord = QStringLiteral("99999");
            clearOf(Label13, Label13->text(), {Label21});
            clearOf(Label21, widestRecord, {Label11});
            clearOf(Label11, Label11->text(), {Label23});
            clearOf(Label23, widestRecord, {EngineLight});
            if (const int end = EngineLight->geometry().right() + 1; connected->x() < end)
                for (QWidget* x : {connected, connected2, unconnected}) x->move(end, x->y());

            // Table grids.
            const std::vector<TablePageView> tables = TablePageView::all(w);
            for (int i = 0; i < kTableGrids; ++i) {
                kx::MSHFlexGrid* grid = tableGrid(w, i);
                putHeight(grid, H() / factors.tableGridHeightDivisor);
                putWidth(grid, W() / factors.tableGridWidthDivisor);
            }
            for (const TablePageView& t : tables) putLeft(t.grid(1), getWidth(t.grid(0)) + 300);

            // Table page buttons.
            for (const TablePageView& t : tables) {
                putLeft(t.setupButton(), W() / factors.tableButtonLeftDivisor);
                putLeft(t.helpButton(), getLeft(t.setupButton()) - 345);
                putTop(t.setupButton(), H() / factors.tableButtonTopDivisor);
                putTop(t.helpButton(), getTop(t.setupButton()));
            }

            // Four-gauge sizes and fonts.
            for (const GaugeSlotView& s : GaugeSlotView::all(w, kGauge4PerPage)) {
                putHeight(s.readout(), H() / factors.gauge4HeightDivisor);
                putWidth(s.readout(), W() / factors.gauge4WidthDivisor);
                putWidth(s.caption(), W() / factors.gauge4WidthDivisor);
                setLabelFont(s.readout(), newfont, newsize);
                for (kx::AGauge* x : {s.dial(GaugeTachometer), s.dial(GaugeTemperature), s.dial(GaugeSpeedometer),
                                      s.dial(GaugeMultiPurpose)}) {
                    putHeight(x, H() / factors.gauge4HeightDivisor);
                    putWidth(x, W() / factors.gauge4WidthDivisor);
                }
            }

            // Right column.
            for (double s : {2, 3, 6, 7, 10, 11, 14, 15, 18, 19}) place4gauge(s);

            // Bottom row, all from slot 1.
            const GaugeSlotView s0 = slot4(w, 0);
            const GaugeSlotView s1 = slot4(w, 1);
            putTop(s1.readout(), H() / 4.5 + getHeight(s0.readout()));
            putTop(s1.caption(), getTop(s1.readout()) - 200);
            for (kx::AGauge* x : {s1.dial(GaugeTachometer), s1.dial(GaugeTemperature), s1.dial(GaugeSpeedometer),
                                  s1.dial(GaugeMultiPurpose)})
                putTop(x, getTop(s1.readout()));
            for (int i = 3; i < kGauge4Slots; i += 2) {
                const GaugeSlotView s = slot4(w, i);
                putTop(s.caption(), getTop(s1.readout()) - 200);
                putTop(s.readout(), getTop(s1.readout()));
                for (kx::AGauge* x : {s.dial(GaugeMultiPurpose), s.dial(GaugeTachometer), s.dial(GaugeTemperature),
                                      s.dial(GaugeSpeedometer)})
                    putTop(x, getTop(s1.readout()));
            }

            // Four-gauge buttons, even slots first.
            for (int first : {0, 1}) {
                for (int i = first; i < kGauge4Slots; i += 2) {
                    const GaugeSlotView s = slot4(w, i);
                    QLabel* r = s.readout();
                    putTop(s.setupButton(), getTop(r) + getHeight(r) + factors.gauge4ButtonGap);
                    putLeft(s.setupButton(), getLeft(r) + factors.gauge4ButtonOffset);
                    putTop(s.helpButton(), getTop(r) + getHeight(r) + factors.gauge4ButtonGap);
                    putLeft(s.helpButton(),
                            factors.gauge4ButtonOffset / factors.gauge4HelpDivisor + getLeft(s.setupButton()));
                }
            }

            // Gauge-count boxes and their captions. A caption ends where its
            // box begins; one whose text needs more room than the two places
            // leave begins that much further left, so that it never covers
            // its box.
            for (const GaugePageView& page : GaugePageView::all(w)) {
                QWidget* box = page.countBox();
                QLabel* caption = page.countCaption();
                putTop(box, H() / 3);
                putLeft(box, W() / 2.05);
                putTop(caption, H() / 3);
                putLeft(caption, W() / 2 - 1200);
                const double end = getLeft(box) - kCaptionGap;
                const double text =
                    kx::pixelsToTwips(caption->fontMetrics().horizontalAdvance(caption->text()) + 1);
                if (end - getLeft(caption) < text) putLeft(caption, end - text);
                putWidth(caption, end - getLeft(caption));
            }

            // Graph pages.
            for (const GraphPageView& g : GraphPageView::all(w)) {
                putHeight(g.graph(), H() / factors.graphHeightDivisor);
                putWidth(g.graph(), W() / factors.graphWidthDivisor);
                putTop(g.setupButton(), getHeight(g.graph()) + 150);
                putLeft(g.setupButton(), W() / factors.graphButtonLeftDivisor);
            }

            // Eight-gauge sizes and fonts.
            for (const GaugeSlotView& s : GaugeSlotView::all(w, kGauge8PerPage)) {
                putWidth(s.caption(), W() / factors.gauge8WidthDivisor);
                putHeight(s.readout(), H() / factors.gauge8HeightDivisor);
                putWidth(s.readout(), W() / factors.gauge8WidthDivisor);
                for (kx::AGauge* x : {s.dial(GaugeTachometer), s.dial(GaugeTemperature), s.dial(GaugeSpeedometer),
                                      s.dial(GaugeMultiPurpose)}) {
                    putHeight(x, H() / factors.gauge8HeightDivisor * 1.05);
                    putWidth(x, W() / factors.gauge8WidthDivisor * 1.05);
                }
                setLabelFont(s.readout(), newfont, newsize * 0.7);
                digitalsize8 = newsize * 0.7;
            }

            // Eight-gauge slots, then their buttons, page by page.
            for (int pg = 0; pg <= 4; ++pg) {
                double s[8];
                for (int x = 0; x < 8; ++x) s[x] = 8 * pg + x;
                place8gauge(s[3], s[4], s[5], s[6], s[7], s[1], s[2]);
            }
            for (int pg = 0; pg <= 4; ++pg) {
                double s[8];
                for (int x = 0; x < 8; ++x) s[x] = 8 * pg + x;
                place8buttons(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
            }
        },
        kx::ErrorText::NumberOnly);
}

void place4gauge(double& slot) {
    kx::trap(
        QStringLiteral("M2 - 4 - "),
        [&slot] {
            form1& f = theform1();
            const GaugeSlotView s = slot4(f, slotIndex(slot));
            for (QWidget* x : kx::Controls{s.caption(), s.readout(), s.dial(GaugeTachometer), s.dial(GaugeTemperature),
                                           s.dial(GaugeSpeedometer), s.dial(GaugeMultiPurpose)})
                putLeft(x, getWidth(firstReadout(f)) + 1750);
        },
        kx::ErrorText::NumberOnly);
}

void place8gauge(double& s3, double& s4, double& s5, double& s6, double& s7, double& s1, double& s2) {
    kx::trap(
        QStringLiteral("M2 - 3 - "),
        [&] {
            form1& f = theform1();
            // The first page's readouts.
            const std::function<QLabel*(int)> r = [&f](int s) { return slot8(f, s).readout(); };
            // The item name and readout first, then the four analog gauges;
            // each value computed afresh from the first page's readouts.
            auto each = [&f](double slot, const std::function<void(QWidget*, bool)>& set) {
                const GaugeSlotView s = slot8(f, slotIndex(slot));
                set(s.caption(), true);
                set(s.readout(), false);
                set(s.dial(GaugeTachometer), false);
                set(s.dial(GaugeTemperature), false);
                set(s.dial(GaugeSpeedometer), false);
                set(s.dial(GaugeMultiPurpose), false);
            };
            each(s3, [r](QWidget* x, bool) { putLeft(x, getWidth(r(0)) + 600); });
            each(s4, [r](QWidget* x, bool) { putLeft(x, getLeft(r(3))); });
            each(s5, [r](QWidget* x, bool) { putLeft(x, getWidth(r(0)) + getWidth(r(3)) + 1000); });
            each(s6, [r](QWidget* x, bool) { putLeft(x, getLeft(r(5))); });
            each(s7, [r](QWidget* x, bool) { putLeft(x, getLeft(r(5))); });
            each(s1, [r](QWidget* x, bool name) { putTop(x, getHeight(r(0)) + (name ? 900 : 1100)); });
            each(s2, [r](QWidget* x, bool name) {
                putTop(x, getHeight(r(0)) + getHeight(r(1)) + (name ? 1500 : 1700));
            });
            each(s4, [r](QWidget* x, bool name) { putTop(x, getTop(r(2)) - (name ? 200 : 0)); });
            each(s6, [r](QWidget* x, bool name) { putTop(x, getTop(r(1)) - (name ? 200 : 0)); });
            each(s7, [r](QWidget* x, bool name) { putTop(x, getTop(r(2)) - (name ? 200 : 0)); });
        },
        kx::ErrorText::NumberOnly);
}

void place8buttons(double& s0, double& s1, double& s2, double& s3, double& s4, double& s5, double& s6,
                   double& s7) {
    kx::trap(
        QStringLiteral("M2 - 2 - "),
        [&] {
            form1& f = theform1();
            const EightButtonOffsets off = eightButtonOffsets(kx::screenMetrics().screenHeight);
            const double sl[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
            auto at = [&](int pos) { return slot8(f, slotIndex(sl[pos])); };
            auto readout = [&](int pos) { return at(pos).readout(); };
            auto button = [&](int pos) { return at(pos).setupButton(); };
            auto help = [&](int pos) { return at(pos).helpButton(); };
            for (int pos = 0; pos < 8; ++pos) {
                double t = 0, x = 0;
                switch (pos) {
                case 0:
                case 1:
                case 2:
                    t = getTop(readout(pos)) + getHeight(readout(pos)) + off.gap;
                    x = getLeft(readout(0)) + off.left;
                    break;
                case 3:
                    t = getTop(button(0));
                    x = workWidth(f) / 2 - off.middle;
                    break;
                case 4:
                    t = getTop(button(2));
                    x = getLeft(button(3));
                    break;
                case 5:
                    t = getTop(button(0));
                    x = getLeft(readout(5)) + off.right;
                    break;
                case 6:
                    t = getTop(button(1));
                    x = getLeft(button(5));
                    break;
                case 7:
                    t = getTop(button(2));
                    x = getLeft(button(6));
                    break;
                }
                QPushButton* b = button(pos);
                QPushButton* h = help(pos);
                putTop(b, t);
                putLeft(b, x);
                putTop(h, getTop(b));
                putLeft(h, getLeft(b) + 1100);
            }
            // A row of buttons ends above the item names of the row below it
            // (positions 1 and 2 name the middle and bottom rows): where the
            // gap leaves less than the buttons' height, the page's buttons
            // all take the height that fits.
            auto name = [&](int pos) { return at(pos).caption(); };
            int height = button(0)->height();
            height = std::min(height, name(1)->y() - button(0)->y() - 1);
            height = std::min(height, name(2)->y() - button(1)->y() - 1);
            if (height > 0 && height < button(0)->height())
                for (int pos = 0; pos < 8; ++pos)
                    for (QPushButton* b : {button(pos), help(pos)})
                        b->resize(b->width(), height);
        },
        kx::ErrorText::NumberOnly);
}

}  // namespace korvexa
