// The analog gauge and the graph control: models and drawing.
#include "platform/controls/agauge.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/vberror.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kx;

namespace {

// True when some pixel within `radius` of pt matches.
bool anyPixelNear(const QImage& img, QPointF pt, int radius, const std::function<bool(QColor)>& match) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>(std::floor(pt.x())) + dx;
            const int y = static_cast<int>(std::floor(pt.y())) + dy;
            if (img.valid(x, y) && match(img.pixelColor(x, y))) return true;
        }
    return false;
}

bool reddish(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }

// Like the program's colour values: &H00BBGGRR.
int vbRgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

TEST(AGaugeTest, DialPresets) {
    struct Case {
        GaugeDial dial;
        bool small;
        const char* caption;
        double max;
    } cases[] = {{GaugeDial::Tachometer, false, "RPM X 1000", 10},
                 {GaugeDial::Speedometer, false, "Vehicle Speed", 100},
                 {GaugeDial::Temperature, false, "Temperature", 320},
                 {GaugeDial::Temperature, true, "Temp", 320},
                 {GaugeDial::MultiPurpose, false, "Multi Purpose", 40}};
    for (const auto& c : cases) {
        AGauge g(nullptr, c.dial, c.small);
        EXPECT_EQ(g.Caption(), c.caption);
        EXPECT_EQ(g.model().Min(), 0);
        EXPECT_EQ(g.model().Max(), c.max);
    }
}

TEST(AGaugeTest, ValueCaptionSettingsAndCopyByIdentifier) {
    AGauge g(nullptr, GaugeDial::Speedometer);
    g.setProperty(DISPID_AGAUGE_Value, 2.35);
    EXPECT_DOUBLE_EQ(g.property(DISPID_AGAUGE_Value).toDouble(), 2.35);
    g.setProperty(DISPID_AGAUGE_Value, QStringLiteral(" 55.5 "));  // numeric text
    EXPECT_DOUBLE_EQ(g.Value(), 55.5);
    g.setValue(QStringLiteral("No Data"));  // not a number: the needle stays
    EXPECT_DOUBLE_EQ(g.Value(), 55.5);
    g.setProperty(DISPID_AGAUGE_Caption, QStringLiteral("Vehicle Speed (MPH)"));
    EXPECT_EQ(g.property(DISPID_AGAUGE_Caption).toString(), "Vehicle Speed (MPH)");
    g.setProperty(26, 341);
    g.setProperty(27, 19);
    g.setProperty(83, 8);
    EXPECT_EQ(g.model().displaySetting(26) + g.model().displaySetting(27), 360);
    EXPECT_EQ(g.property(83).toInt(), 8);
    EXPECT_EQ(g.model().displaySetting(99), 0);

    AGauge target(nullptr, GaugeDial::Speedometer, true);
    target.copyFrom(g);
    EXPECT_DOUBLE_EQ(target.Value(), 55.5);
    EXPECT_EQ(target.Caption(), "Vehicle Speed");  // only the value is copied
}

// No needle before a value is put; a value that is not current is drawn
// grey; emptying takes the needle away again.
TEST(AGaugeTest, TheNeedleShowsOnlyAValueThatWasPutAndGreysWhenNotCurrent) {
    AGaugeModel m;
    m.applyDial(GaugeDial::Tachometer);
    auto render = [&] {
        QImage img(200, 200, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        paintAGauge(p, QRectF(0, 0, 200, 200), m);
        return img;
    };
    const QPointF up(100, 45);  // 55 pixels straight up: the needle at 5
    auto greyish = [](QColor c) { return std::abs(c.red() - 150) < 25 && std::abs(c.green() - 150) < 25 && std::abs(c.blue() - 150) < 25; };

    EXPECT_FALSE(m.HasValue());
    m.setValue(QStringLiteral("No Data"));  // not a number: still none
    EXPECT_FALSE(m.HasValue());
    EXPECT_FALSE(anyPixelNear(render(), QPointF(100 - 39, 100 + 39), 2, reddish)) << "no needle at the start";

    m.setValue(5.0);
    EXPECT_TRUE(m.HasValue());
    EXPECT_TRUE(m.Current());
    EXPECT_TRUE(anyPixelNear(render(), up, 1, reddish));

    m.setCurrent(false);
    const QImage stale = render();
    EXPECT_FALSE(anyPixelNear(stale, up, 2, reddish));
    EXPECT_TRUE(anyPixelNear(stale, up, 1, greyish));

    // The default member copy carries the value, or the lack of one.
    AGaugeModel copy;
    copy.copyFrom(m);
    EXPECT_TRUE(copy.HasValue());
    m.clearValue();
    copy.copyFrom(m);
    EXPECT_FALSE(copy.HasValue());
    EXPECT_FALSE(anyPixelNear(render(), up, 2, [&](QColor c) { return reddish(c) || greyish(c); }));
}

TEST(AGaugeTest, NeedleAngleFollowsTheValueWithinTheRange) {
    AGaugeModel m;
    m.applyDial(GaugeDial::Speedometer);
    const struct {
        double value, angle;
    } cases[] = {{0, 225}, {50, 90}, {100, -45}, {25, 157.5}, {150, -45}, {-5, 225}};
    for (const auto& c : cases) {
        m.setValue(c.value);
        EXPECT_DOUBLE_EQ(needleAngle(m), c.angle) << c.value;
    }
    m.setRange(5, 5);  // an empty range rests on the start
    EXPECT_DOUBLE_EQ(needleAngle(m), 225);
}

TEST(AGaugeTest, DrawsTheNeedleAtTheValuesAngle) {
    AGaugeModel m;
    m.applyDial(GaugeDial::Tachometer);
    auto render = [&](double value) {
        m.setValue(value);
        QImage img(200, 200, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        paintAGauge(p, QRectF(0, 0, 200, 200), m);
        return img;
    };
    // Radius 98 around (100, 100); sample 55 pixels out along a direction.
    auto at = [](double degrees) {
        const double a = degrees * M_PI / 180;
        return QPointF(100 + std::cos(a) * 55, 100 - std::sin(a) * 55);
    };
    const QImage half = render(5);  // straight up
    EXPECT_TRUE(anyPixelNear(half, at(90), 1, reddish));
    EXPECT_FALSE(anyPixelNear(half, at(225), 2, reddish));
    const QImage zero = render(0);
    EXPECT_TRUE(anyPixelNear(zero, at(225), 1, reddish));
    EXPECT_FALSE(anyPixelNear(zero, at(90), 2, reddish));
    const QImage top = render(10);
    EXPECT_TRUE(anyPixelNear(top, at(-45), 1, reddish));
    // The dial face is dark, the corner outside it untouched.
    EXPECT_LT(top.pixelColor(100, 160).lightness(), 128);
    EXPECT_EQ(top.pixelColor(2, 2), QColor(Qt::white));
}

// The dial's caption breaks at blanks only: never inside a unit.
TEST(AGaugeTest, CaptionBreaksAtBlanksOnly) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    const QFontMetricsF m(font);
    const QString caption = QStringLiteral("Vehicle Speed (km/h)");
    const double all = m.horizontalAdvance(caption);
    const double firstWord = m.horizontalAdvance(QStringLiteral("Vehicle"));
    // Wide enough: one line; a little less: the unit goes down whole.
    EXPECT_EQ(captionLines(caption, m, all + 1), caption);
    EXPECT_EQ(captionLines(caption, m, all - 1), QStringLiteral("Vehicle Speed\n(km/h)"));
    EXPECT_EQ(captionLines(caption, m, firstWord + 1), QStringLiteral("Vehicle\nSpeed\n(km/h)"));
    // A word wider than the line stands alone, whole; blanks collapse.
    EXPECT_EQ(captionLines(QStringLiteral("RPM  X 1000"), m, 1), QStringLiteral("RPM\nX\n1000"));
    EXPECT_EQ(captionLines(QString(), m, 100), QString());
}

TEST(PesgoaTest, PropertiesByIdentifierWithIndicesAndTheOperationLog) {
    Pesgoa graph;
    graph.setProperty(DISPID_PESGOA_17, false);
    graph.setProperty(DISPID_PESGOA_14, false);
    graph.setProperty(190, {0}, -1);
    graph.setProperty(131, {QStringLiteral("0")}, -1);
    graph.setProperty(128, {1, 5}, 6.0);
    graph.call(112);
    graph.setProperty(DISPID_PESGOA_Title, QStringLiteral("Korvexa\u00AE Graph"));
    EXPECT_EQ(graph.property(DISPID_PESGOA_17), QVariant(false));
    EXPECT_TRUE(graph.model().hasProperty(190, {0}));
    EXPECT_FALSE(graph.model().hasProperty(190));
    EXPECT_EQ(graph.property(128, {1, 5}).toDouble(), 6.0);
    EXPECT_FALSE(graph.property(128, {1, 6}).isValid());
    const auto& log = graph.model().log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0].dispid, 17);
    EXPECT_EQ(log[5].kind, PesgoaOp::Call);
    EXPECT_EQ(log[5].dispid, 112);
    graph.model().clearProperties();
    EXPECT_FALSE(graph.property(DISPID_PESGOA_Title).isValid());
    // QObject's named properties stay reachable.
    graph.setProperty("kxName", 3);
    EXPECT_EQ(graph.property("kxName").toInt(), 3);
}

namespace {

// The rebuild the graph pages send before every point, for two axes: axis 0
// fixed 0 to 100, axis 1 automatic; points per subset 100.
void rebuild(Pesgoa& g) {
    g.setProperty(190, {-1}, 0);
    g.setProperty(17, false);
    g.setProperty(203, false);
    g.setProperty(3, true);
    g.setProperty(209, 2);
    g.call(112);
    g.setProperty(14, false);
    g.setProperty(93, -9999);
    g.setProperty(11, 2.0);
    g.setProperty(12, 100.0);
    g.setProperty(128, {0, 0}, 0.0f);
    g.setProperty(129, {0, 0}, 0.0f);
    g.setProperty(9, QStringLiteral("Korvexa\u00AE Graph"));
    g.setProperty(10, QString());
    g.setProperty(32, QString());
    const char* labels[] = {"Engine RPM (RPM)", "Coolant (F)"};
    for (int k = 0; k < 2; ++k) {
        g.setProperty(190, {k}, 1);
        g.setProperty(195, k);
        g.setProperty(33, QString::fromLatin1(labels[k]));
        g.setProperty(131, {k}, QString::fromLatin1(labels[k]));
        g.setProperty(207, 0);
        g.setProperty(55, k == 0 ? 3 : 0);
        if (k == 0) {
            g.setProperty(56, QStringLiteral("0"));
            g.setProperty(57, QStringLiteral("100"));
        }
    }
    g.setProperty(195, 0);
    g.setProperty(257, {1}, 2);
    g.setProperty(19, 2);
    g.setProperty(7, 0);
    g.setProperty(8, 0);
    for (int s = 0; s < 4; ++s) g.setProperty(134, {s}, 5);
    g.setProperty(108, 0);
}

QImage renderGraph(const Pesgoa& g, PesgoaLayout* layout) {
    QImage img(640, 400, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    *layout = layoutPesgoa(p, QRectF(0, 0, 640, 400), g.model());
    paintPesgoa(p, QRectF(0, 0, 640, 400), g.model());
    return img;
}

}  // namespace

TEST(PesgoaTest, RebuildKeepsPointsAndSetsTheAxesItAddresses) {
    Pesgoa g;
    rebuild(g);
    for (int pt = 1; pt <= 40; ++pt) {
        g.setProperty(128, {0, pt}, static_cast<float>(pt + 1));
        g.setProperty(129, {0, pt}, 50.0f);
        g.setProperty(128, {1, pt}, static_cast<float>(pt + 1));
        g.setProperty(129, {1, pt}, static_cast<float>(pt % 2 ? 180 : 212));
        rebuild(g);  // before every point
    }
    const PesgoaModel& m = g.model();
    EXPECT_EQ(m.pointCount(), 100);
    EXPECT_TRUE(m.axis(0).built && m.axis(1).built);
    EXPECT_FALSE(m.axis(2).built);
    EXPECT_EQ(m.axis(0).y[40], 50.0);
    EXPECT_EQ(m.axis(1).label, "Coolant (F)");
    EXPECT_EQ(m.axis(1).subsetLabel, "Coolant (F)");
    EXPECT_EQ(m.axis(0).scale, 3);
    EXPECT_EQ(m.axis(1).scale, 0);
    EXPECT_EQ(pesgoaYRange(m, 0), std::make_pair(0.0, 100.0));
    const auto [lo, hi] = pesgoaYRange(m, 1);  // automatic: covers 180 to 212
    EXPECT_LE(lo, 180.0);
    EXPECT_GT(lo, 150.0);
    EXPECT_GE(hi, 212.0);
    EXPECT_LT(hi, 250.0);

    // Index -1 stands for every subset: reads fall back to it, axes unbuilt.
    g.setProperty(131, {-1}, QStringLiteral("0"));
    g.setProperty(190, {-1}, 0);
    EXPECT_EQ(g.property(131, {3}).toString(), "0");
    EXPECT_EQ(m.axis(1).subsetLabel, "0");
    EXPECT_FALSE(m.axis(0).built || m.axis(1).built);
    g.setProperty(131, {2}, QStringLiteral("Speed"));
    EXPECT_EQ(g.property(131, {2}).toString(), "Speed");
    EXPECT_EQ(g.property(131, {1}).toString(), "0");

    // The full reset's point count clears the points.
    g.setProperty(60, 99.0);
    EXPECT_TRUE(m.axis(0).y.empty());
    EXPECT_EQ(m.pointCount(), 99);
}

// A subset whose value is not current: a drawing state of its own, not a
// property (nothing logged); emptying the points makes every subset current.
TEST(PesgoaTest, SubsetsNotCurrentUntilThePointsAreEmptied) {
    PesgoaModel m;
    EXPECT_TRUE(m.subsetCurrent(1));
    m.setSubsetCurrent(1, false);
    m.setSubsetCurrent(7, false);  // no such subset: ignored
    EXPECT_FALSE(m.subsetCurrent(1));
    EXPECT_TRUE(m.subsetCurrent(0));
    EXPECT_TRUE(m.subsetCurrent(7));
    EXPECT_TRUE(m.log().empty());
    m.call(DISPID_PESGOA_Rebuild);
    EXPECT_FALSE(m.subsetCurrent(1)) << "a rebuild keeps it";
    m.setProperty(DISPID_PESGOA_ResetPoints, 999);
    EXPECT_TRUE(m.subsetCurrent(1));
    m.setSubsetCurrent(2, false);
    m.clearProperties();
    EXPECT_TRUE(m.subsetCurrent(2));
}

TEST(PesgoaTest, YScaleFallsBackToAutomaticAndSkipsNoData) {
    Pesgoa g;
    g.setProperty(12, 10.0);
    g.setProperty(190, {0}, 1);
    g.setProperty(195, 0);
    const float ys[] = {12, -9999, 18, 14};
    for (int pt = 0; pt < 4; ++pt) {
        g.setProperty(128, {0, pt}, static_cast<float>(pt + 1));
        g.setProperty(129, {0, pt}, ys[pt]);
    }
    // Automatic ranges leave out the no-data value and points beyond the count.
    g.setProperty(129, {0, 20}, 1000.0f);
    g.setProperty(128, {0, 20}, 21.0f);
    const struct {
        const char* min;
        const char* max;
        double lo, hi;
    } cases[] = {{"-40", "250", -40, 250},  // fixed
                 {"", "", 12, 18},          // empty limits: automatic
                 {"50", "5", 12, 18},       // out of order: automatic
                 {"abc", "20", 12, 18}};
    g.setProperty(55, 3);
    for (const auto& c : cases) {
        g.setProperty(56, QString::fromLatin1(c.min));
        g.setProperty(57, QString::fromLatin1(c.max));
        EXPECT_EQ(pesgoaYRange(g.model(), 0), std::make_pair(c.lo, c.hi)) << c.min << " " << c.max;
    }
    g.setProperty(55, 0);  // automatic ignores the limits
    g.setProperty(56, QStringLiteral("-40"));
    g.setProperty(57, QStringLiteral("250"));
    EXPECT_EQ(pesgoaYRange(g.model(), 0), std::make_pair(12.0, 18.0));
}

TEST(PesgoaTest, DrawsPlotAreaCurvesInTheirColoursAndTheMarker) {
    Pesgoa g;
    rebuild(g);
    g.setProperty(195, 0);
    g.setProperty(132, {0}, vbRgb(0, 255, 0));
    g.setProperty(213, vbRgb(0, 255, 0));
    g.setProperty(195, 1);
    g.setProperty(132, {1}, vbRgb(0, 0, 255));
    g.setProperty(195, 0);
    for (int pt = 1; pt <= 60; ++pt) {
        g.setProperty(128, {0, pt}, static_cast<float>(pt + 1));
        g.setProperty(129, {0, pt}, 75.0f);
        g.setProperty(128, {1, pt}, static_cast<float>(pt + 1));
        g.setProperty(129, {1, pt}, static_cast<float>(pt));
    }
    g.setProperty(161, {0}, 80.0);
    g.setProperty(163, {0}, 5);
    g.setProperty(164, {0}, vbRgb(0, 255, 255));

    PesgoaLayout l;
    const QImage img = renderGraph(g, &l);
    ASSERT_GT(l.plot.width(), 200);
    ASSERT_GT(l.plot.height(), 150);
    EXPECT_EQ(l.xMax, 101.0);
    auto is = [](QColor want) {
        return [want](QColor c) {
            return std::abs(c.red() - want.red()) < 60 && std::abs(c.green() - want.green()) < 60 &&
                   std::abs(c.blue() - want.blue()) < 60 && c.lightness() > 40;
        };
    };
    // Black plot area where nothing is drawn (right of the marker, off the grid).
    EXPECT_EQ(img.pixelColor(l.map(0, 90.5, 33).toPoint()), QColor(Qt::black));
    // Subset 0 at 75 on its fixed 0..100 axis, in light green.
    EXPECT_TRUE(anyPixelNear(img, l.map(0, 30.5, 75), 1, is(QColor(0, 255, 0))));
    EXPECT_FALSE(anyPixelNear(img, l.map(0, 30.5, 40), 1, is(QColor(0, 255, 0))));
    // Subset 1, its own automatic axis, in light blue.
    EXPECT_TRUE(anyPixelNear(img, l.map(1, 30.5, 29.5), 1, is(QColor(0, 0, 255))));
    // The marker: a light cyan vertical line at X 80.
    const QPointF mk = l.map(0, 80, 20);
    EXPECT_TRUE(anyPixelNear(img, mk, 1, is(QColor(0, 255, 255))));
    EXPECT_FALSE(anyPixelNear(img, l.map(0, 85, 20), 1, is(QColor(0, 255, 255))));
    // Subset 1 no longer current: its curve in grey, nowhere in its colour;
    // subset 0 keeps its colour. Current again, it has its colour back.
    auto grey = [](QColor c) { return c.lightness() > 100 && c.saturation() < 40; };
    g.setSubsetCurrent(1, false);
    const QImage stale = renderGraph(g, &l);
    bool blue = false, greyCurve = false;
    for (int x = 10; x <= 60; ++x) {
        const double y = x - 1;  // the subset's value at X = x
        blue = blue || anyPixelNear(stale, l.map(1, x, y), 1, is(QColor(0, 0, 255)));
        greyCurve = greyCurve || anyPixelNear(stale, l.map(1, x, y), 1, grey);
    }
    EXPECT_FALSE(blue);
    EXPECT_TRUE(greyCurve);
    EXPECT_TRUE(anyPixelNear(stale, l.map(0, 30.5, 75), 1, is(QColor(0, 255, 0))));
    g.setSubsetCurrent(1, true);
    EXPECT_TRUE(anyPixelNear(renderGraph(g, &l), l.map(1, 30.5, 29.5), 1, is(QColor(0, 0, 255))));

    // Title above the plot area: some white text there.
    bool titled = false;
    for (int x = 200; x < 440 && !titled; ++x)
        for (int y = 0; y < static_cast<int>(l.plot.top()) && !titled; ++y)
            titled = img.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(titled);
}
