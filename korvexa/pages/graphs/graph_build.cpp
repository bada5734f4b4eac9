#include "korvexa/pages/graphs/graph_build.h"

#include <QLabel>

#include <cmath>
#include <optional>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/numbers.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

const QString kTitle = QStringLiteral("Korvexa\u00AE Graph");

bool validPage(int p) { return p >= 0 && p < kPages; }

kx::Pesgoa* graphOf(int p) { return GraphPageView::of(p)->graph(); }

void put(kx::Pesgoa* g, int id, const QVariant& v) { g->setProperty(id, v); }
void put(kx::Pesgoa* g, int id, int index, const QVariant& v) { g->setProperty(id, QVariantList{vI2(index)}, v); }

// A double as the 32-bit integer the control takes; none outside the range.
std::optional<int32_t> toInt32(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return int32_t(r);
}

// A logged or stored text as the control's 32-bit integer argument.
std::optional<int32_t> intArg(const QString& text) {
    const std::optional<double> v = numericValue(text);
    if (!v) return std::nullopt;
    return toInt32(*v);
}

// A logged raw value of item `code` scaled through the control (scale only,
// nothing is sent to the vehicle): the value as a number, none when the
// control gives no record or a value that is no number.
std::optional<double> scaled(double units, const QString& code, const QString& raw, QString* valueText = nullptr) {
    const std::optional<int32_t> c = intArg(code);
    const std::optional<int32_t> r = intArg(raw);
    const std::optional<int32_t> u = toInt32(units);
    if (!c || !r || !u) return std::nullopt;
    const std::optional<ParameterRecord> rec = quorinClient().decodeRecord(*u, *c, true, *r);
    if (!rec) return std::nullopt;
    if (valueText) *valueText = rec->value;
    return numericValue(rec->value);
}

// The playback column of axis a of page p: its own column when the axis's
// item row names a column holding the axis's item, else the first column
// holding it; none when the log does not hold the item.
std::optional<int> logColumn(int p, int a) {
    const QString& code = graphitems[p][a][0];
    if (code.isEmpty()) return std::nullopt;
    const long columns = std::min<long>(long(kx::saturate(pidcnt)), LogData::kColumns);
    const double row = graphitemrow[p][a];
    if (row >= 0 && row < columns && logdata(long(row), 0) == code) return int(row);
    for (long c = 0; c < columns; ++c)
        if (logpidarr[c][0] == code) return int(c);
    return std::nullopt;
}

// A record of the playback buffer, or "" outside it.
QString logCell(long column, long record) {
    if (column < 0 || column >= LogData::kColumns || record < 0 || record >= logdata.records()) return {};
    return logdata(column, record);
}

// The curve numbers of page p's four axes (0 for an axis without an item).
void curveNumbers(int p, int whatsub[4]) {
    for (int a = 0; a < kGraphAxes; ++a) whatsub[a] = std::max(0, curveOf(p, a));
}

// The Y scale of axis slot q as built: automatic (55 = 0) or fixed (55 = 3
// with the stored limits). `autoWithValue` is the live rebuild's test: an
// automatic axis whose latest value is 0 or none yet is sent 3 without limits.
void putScale(kx::Pesgoa* g, int q, bool live) {
    if (graphauto[q] != 0.0) {
        if (live) {
            const std::optional<double> v = numericValue(graphvalues[q]);
            if (graphvalues[q].isEmpty() || (v && *v == 0.0)) {
                put(g, 55, vI4(3));
                return;
            }
        }
        put(g, 55, vI4(0));
        return;
    }
    put(g, 55, vI4(3));
    put(g, 56, QVariant(limitText(graphminmax[2 * q])));
    put(g, 57, QVariant(limitText(graphminmax[2 * q + 1])));
}

// The playback refill of every curve's points 0 to 10 after a jump to the
// end: the eleven records before graphrec, laid out around the sweep position
// rnum - 1 with the oldest there (all eleven in order when rnum - 1 is not a
// point of the refill).
void refillAfterJump(int x, int curves) {
    const GraphPlaybackState& st = graphPlayback();
    const int d = int(st.rnum) - 1;
    for (int i = 0; i < curves; ++i)
        for (int j = 0; j <= 10; ++j) {
            long k;
            if (d >= 0 && d <= 10) k = j < d ? long(graphrec) - d + j : long(graphrec) - 11 + (j - d);
            else k = long(graphrec) - 11 + j;
            playgraphpoint(x, i, j, k);
        }
}

void moveMarker(kx::Pesgoa* g, double at) {
    put(g, 161, 0, QVariant(at));
    put(g, 163, 0, vI2(5));
    put(g, 164, 0, vI4(kMarkerColour));
}

// The x axis of graphwidth points and the title, when the first axis holds an
// item. No point is put here: a curve holds only what was read or played, so
// it starts at its first reading rather than at a made-up origin.
void titleAndXAxis(kx::Pesgoa* g, double subs) {
    put(g, 11, QVariant(subs));
    put(g, 12, QVariant(graphwidth - 1));
    put(g, 9, QVariant(kTitle));
    put(g, 10, QVariant(QString()));
    put(g, 32, QVariant(QString()));
    put(g, 203, QVariant(false));
    put(g, 42, vI4(0));
}

// The settings the set-up and the rebuild before every point open with.
void beginSetUp(kx::Pesgoa* g) {
    put(g, 190, -1, vI2(0));
    put(g, 17, QVariant(false));
    put(g, 203, QVariant(false));
    put(g, 3, QVariant(true));
    put(g, 209, vI4(2));
    g->call(112);
    put(g, 14, QVariant(false));
    put(g, 93, vI2(-9999));
}

}  // namespace

LiveGraphPoint& liveGraphPoint() {
    static LiveGraphPoint hooks;
    return hooks;
}

GraphPlaybackState& graphPlayback() {
    static GraphPlaybackState s;
    return s;
}

QString axisLabel(int s) {
    return graphnames[s] + QStringLiteral(" (") + graphunits[s] + QStringLiteral(")");
}

QString limitText(double v) {
    if (v == -9999) return {};
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);  // locale-independent: "." always
}

void plotPoint(kx::Pesgoa* g, int curve, int point, double x, double y) {
    if (curve < 0 || curve > 3 || point < 0 || double(point) > graphwidth - 2) return;
    const QVariantList at{vI4(curve), vI4(point)};
    g->setProperty(128, at, vR4(x));
    g->setProperty(129, at, vR4(y));
}

void newgraph(int p, double& subs) {
    if (!validPage(p)) return;
    kx::trap(
        QStringLiteral("5 - 9 - "),
        [&] {
            kx::Pesgoa* g = graphOf(p);
            beginSetUp(g);

            int axcnt = 0;
            auto axisSteps = [&](int a, int n) {
                const int q = 4 * p + a;
                put(g, 190, n, vI2(1));
                put(g, 195, vI2(n));
                put(g, 33, QVariant(axisLabel(q)));
                put(g, 131, n, QVariant(axisLabel(q)));
                put(g, 207, vI4(0));
                axcnt = n + 1;
                if (a > 0) subs = n + 1;
                putScale(g, q, false);
            };
            if (!graphnames[4 * p].isEmpty()) {
                titleAndXAxis(g, subs);
                axisSteps(0, 0);
            } else {
                put(g, 195, vI2(0));
                put(g, 33, QVariant(QString()));
            }
            for (int a = 1; a < kGraphAxes; ++a)
                if (!graphnames[4 * p + a].isEmpty()) axisSteps(a, curveOf(p, a));

            int whatsub[4];
            curveNumbers(p, whatsub);
            CreateGraph(p, subs, whatsub);

            put(g, 195, vI2(0));
            g->setProperty(257, QVariantList{vI2(1)}, vI2(axcnt));
            put(g, 19, vI4(2));
            put(g, 7, vI4(0));
            put(g, 8, vI4(0));
            for (int n = 0; n < 4; ++n) put(g, 134, n, vI2(5));
            put(g, 108, vI2(0));
        },
        kx::ErrorText::NumberOnly);
}

void CreateGraph(int p, double subs, const int whatsub[4]) {
    kx::trap(
        QStringLiteral("5 - 11 - "),
        [&] {
            if (!validPage(p) || namedAxes(p) == 0) return;
            kx::Pesgoa* g = graphOf(p);
            put(g, 11, QVariant(subs));
            put(g, 12, QVariant(graphwidth - 1));
            put(g, 48, vI4(2));
            put(g, 9, QVariant(kTitle));
            put(g, 10, QVariant(QString()));
            put(g, 32, QVariant(QString()));
            put(g, 203, QVariant(false));
            put(g, 42, vI4(0));

            // Without a vehicle, with a log open: each curve whole from the
            // playback buffer, records 1 to R - 1 at X = 1 to R - 1. A value
            // the control cannot scale leaves its point out.
            if (!vehicleConnected() && graphitemrow[p][0] != -1) {
                const std::optional<double> R = numericValue(theform1().Label23->text());
                int c = 0;
                for (int a = 0; a < kGraphAxes; ++a) {
                    const int q = 4 * p + a;
                    if (graphnames[q].isEmpty()) continue;
                    const std::optional<int> m = logColumn(p, a);
                    for (long pt = 0; m && R && double(pt) <= graphwidth - 2 && double(pt) < *R - 1; ++pt) {
                        const std::optional<double> y =
                            scaled(graphengmet[q], logCell(*m, 0), logCell(*m, pt + 1));
                        if (y) plotPoint(g, c, int(pt), double(pt + 1), *y);
                    }
                    ++c;
                }
            }

            for (int a = 0; a < kGraphAxes; ++a) {
                const int q = 4 * p + a;
                if (graphnames[q].isEmpty()) continue;
                const int s = a == 0 ? 0 : std::clamp(whatsub[a], 0, 3);
                const QString label = axisLabel(q);
                put(g, 131, s, QVariant(label));
                put(g, 195, vI2(s));
                put(g, 132, s, vI4(kCurveColours[s]));
                put(g, 213, vI4(kCurveColours[s]));
                put(g, 134, s, vI2(5));
                put(g, 33, QVariant(label));
            }
        },
        kx::ErrorText::NumberOnly);
}

void getCase() {
    kx::trap(
        QStringLiteral("5 - 8 - "),
        [] {
            const int p = theform1().SSTab4->Tab();
            if (!validPage(p) || graphcount[p] == 0) return;
            newgraph(p, graphcount[p]);
        },
        kx::ErrorText::NumberOnly);
}

void makegraph(int p, double& subs) {
    if (!validPage(p)) return;
    kx::trap(QStringLiteral("98 - "), [&] {
        kx::Pesgoa* g = graphOf(p);
        beginSetUp(g);

        int axcnt2 = 0;
        auto axisBlock = [&](int a, int k) {
            const int q = 4 * p + a;
            put(g, 190, k, vI2(1));
            put(g, 195, vI2(k));
            if (a == 0) {
                putScale(g, q, true);
                put(g, 207, vI4(0));
                put(g, 33, QVariant(axisLabel(q)));
                put(g, 131, k, QVariant(axisLabel(q)));
            } else {
                put(g, 33, QVariant(axisLabel(q)));
                put(g, 131, k, QVariant(axisLabel(q)));
                put(g, 207, vI4(0));
                putScale(g, q, true);
            }
            axcnt2 = k + 1;
            if (a > 0) subs = k + 1;
        };
        if (graphnames[4 * p].isEmpty()) {
            put(g, 195, vI2(0));
            put(g, 33, QVariant(QString()));
        } else {
            titleAndXAxis(g, subs);
            axisBlock(0, 0);
        }
        for (int a = 1; a < kGraphAxes; ++a)
            if (!graphnames[4 * p + a].isEmpty()) axisBlock(a, curveOf(p, a));

        CreateGraph2(p, subs);

        put(g, 195, vI2(0));
        g->setProperty(257, QVariantList{vI2(1)}, vI2(axcnt2));
        put(g, 19, vI4(2));
        put(g, 7, vI4(0));
        put(g, 8, vI4(0));
        for (int n = 0; n < 4; ++n) put(g, 134, n, vI2(5));
        put(g, 108, vI2(0));
    });
}

void CreateGraph2(int x, double& subsets) {
    if (!validPage(x)) return;
    form1& f = theform1();
    kx::trap(QStringLiteral("99 - "), [&] {
        kx::Pesgoa* g = graphOf(x);
        GraphPlaybackState& st = graphPlayback();
        put(g, 143, QVariant(true));
        f.cnt = 0;
        if (haltflag) return;
        if (vehicleConnected()) {
            haltflag = false;
            if (subsets != 0) {
                const int t = f.SSTab4->Tab();
                const LiveGraphPoint& live = liveGraphPoint();
                if (validPage(t) && live.pass) live.pass(f, t);
                if (live.blink) live.blink();
                graphpoint += 1;
                moveMarker(g, graphpoint);
            }
        } else {
            if (st.jumpend) {
                refillAfterJump(x, int(subsets));
                for (int q = 1; q < kPages; ++q)
                    if (graphcount[q] > subsets) refillAfterJump(x, int(graphcount[q]));
                st.jumpend = false;
                return;
            }
            if (st.stepback) {
                if (graphpoint == 0) graphpoint = graphwidth - 1;
                moveMarker(g, graphpoint + 1);
            }
            if (graphpoint == graphwidth - 1) graphpoint = 0;
            getplayback(subsets);
            if (!st.stepback) {
                if (graphpoint == 0) graphpoint = 1;
                graphpoint += 1;
                moveMarker(g, graphpoint);
            }
        }
        if (graphpoint == graphwidth - 1) graphpoint = 0;
        put(g, 109, vI2(0));
        put(g, 110, vI2(0));
        st.stepback = false;
    });
}

void getplayback(double) {
    kx::trap(QStringLiteral("100 - "), [] {
        const int p = theform1().SSTab4->Tab();
        if (!validPage(p) || graphitemrow[p][0] == -1) return;
        // Record 0 holds the columns' item codes, never values.
        const long record = long(currec) - 1;
        if (record < 1) return;
        kx::Pesgoa* g = graphOf(p);
        for (int a = 0; a < kGraphAxes; ++a) {
            const int q = 4 * p + a;
            const int s = curveOf(p, a);
            if (s < 0) continue;
            const std::optional<int> c = logColumn(p, a);
            if (!c) continue;
            QString value;
            const std::optional<double> y = scaled(graphengmet[q], logCell(*c, 0), logCell(*c, record), &value);
            if (!y) continue;
            graphvalues[q] = value;
            plotPoint(g, s, int(graphpoint), graphpoint, *y);
        }
    });
}

void playgraphpoint(int x, int i, int j, long k) {
    kx::trap(QStringLiteral("M3 - 5 - "), [=] {
        if (!validPage(x) || graphnames[4 * x].isEmpty() || i < 0 || i > 3) return;
        // Record 0 holds the columns' item codes, never values.
        if (k < 1) return;
        int order[kPages];
        int n = 0;
        order[n++] = x;
        for (int q = x - 1; q >= 0; --q) order[n++] = q;
        for (int q = x + 1; q < kPages; ++q) order[n++] = q;
        for (int q : order) {
            if (q != x && graphnames[4 * q].isEmpty()) continue;
            // The axis drawn as curve i, and the log column that holds its
            // item: the point is that item's, whatever column the axis's
            // row names.
            int a = 0;
            while (a < kGraphAxes && curveOf(q, a) != i) ++a;
            if (a == kGraphAxes || graphitemrow[q][a] < 0) continue;
            const std::optional<int> column = logColumn(q, a);
            if (!column) continue;
            const std::optional<double> y =
                scaled(graphengmet[4 * q + a], logCell(*column, 0), logCell(*column, k));
            if (y) plotPoint(graphOf(q), i, j, double(j + 1), *y);
        }
    });
}

void resetForBuild(kx::Pesgoa* g) {
    const QVariantList every{vI2(-1)};
    g->setProperty(108, vI2(20));
    g->setProperty(58, vI4(3));
    g->setProperty(59, vI2(1));
    g->setProperty(60, QVariant(graphwidth - 1));
    g->setProperty(190, every, vI2(0));
    g->setProperty(131, every, QVariant(QStringLiteral("0")));
    g->setProperty(134, every, vI2(0));
    g->setProperty(132, every, vI4(0));
    g->setProperty(17, QVariant(false));
    g->setProperty(203, QVariant(false));
    g->setProperty(15, QVariant(false));
    g->setProperty(16, QVariant(false));
    g->setProperty(3, QVariant(true));
    g->setProperty(209, vI4(2));
}

}  // namespace korvexa
