/*
 * Stores numbered property puts for a graph of up to four curves and draws the graph with
 * QPainter. A put goes into a map that answers later reads, then through apply, which turns it
 * into axis, point and marker state, and last into the operation log. Painting reads that state,
 * with texts and background colours from the map: layoutPesgoa fixes the plot rectangle and
 * scales, and paintPesgoa places data through PesgoaLayout::map. Order matters, because axis puts
 * address whichever axis was made current before them. The widget passes puts and calls to its
 * model and asks for a repaint.
 */
#include "platform/controls/pesgoa.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Colours of subsets 0 to 3 when none was put: light green, light blue,
// light red, light magenta.
const QColor kDefaultSubsetColours[PesgoaModel::kAxes] = {
    QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 255)};

// Accepts whole numbers only: 2 and the text "2" give 2, while 2.5 gives nothing. The 1e9 bound
// keeps the cast within int.
std::optional<int> toIndex(const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e9) return std::nullopt;
    return static_cast<int>(d);
}

// Gives nothing for null, unparsable or infinite input, so each caller picks its own fallback.
// Text is read with a decimal point whatever the locale: "1.5" gives 1.5 and "1,5" gives nothing.
std::optional<double> toNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                       : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A point count as put, within 0 to the highest index kept + 1.
int pointCountOf(const QVariant& v) {
    // 12.7 gives 12, -3 and text that is no number give 0, and 500000 gives 100001.
    const double d = std::clamp(std::floor(toNumber(v).value_or(0)), 0.0, PesgoaModel::kMaxPointIndex + 1.0);
    return static_cast<int>(d);
}

bool isAllIndex(const QVariantList& indices) {
    return indices.size() == 1 && toIndex(indices[0]) == -1;
}

}  // namespace

std::optional<QColor> colorFromValue(const QVariant& value) {
    const auto d = toNumber(value);
    if (!d || *d < 0 || *d > 0xFFFFFF) return std::nullopt;
    // Red sits in the lowest byte: 255 is pure red and 16711680 (&HFF0000) pure blue.
    const auto v = static_cast<quint32>(*d);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// ------------------------------------------------------------------ model

QString PesgoaModel::key(const QVariantList& indices) {
    // Indices (2, 5) become "2,5"; a plain put has an empty key. setProperty relies on the comma
    // to tell one index from two.
    QStringList parts;
    for (const QVariant& v : indices) parts << v.toString();
    return parts.join(QLatin1Char(','));
}

void PesgoaModel::record(PesgoaOp op) {
    if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
    log_.push_back(std::move(op));
}

void PesgoaModel::setProperty(int dispid, const QVariant& value) { setProperty(dispid, {}, value); }

void PesgoaModel::setProperty(int dispid, const QVariantList& indices, const QVariant& value) {
    if (isAllIndex(indices)) {
        // -1 stands for every index: forget the single-index values put before.
        for (auto it = values_.begin(); it != values_.end();) {
            // Only the one-index entries of this identifier go; its plain and two-index values
            // stay. Without this step property(), which looks for the exact index first, would go
            // on returning the older value.
            const bool single = it->first.first == dispid && !it->first.second.isEmpty() &&
                                !it->first.second.contains(QLatin1Char(','));
            it = single ? values_.erase(it) : std::next(it);
        }
        // The fixed key makes the put findable in whichever form -1 came, such as the text "-1.0".
        values_[{dispid, QStringLiteral("-1")}] = value;
    } else {
        values_[{dispid, key(indices)}] = value;
    }
    apply(dispid, indices, value);
    record({PesgoaOp::Set, dispid, indices, value});
}

QVariant PesgoaModel::property(int dispid) const { return property(dispid, {}); }

QVariant PesgoaModel::property(int dispid, const QVariantList& indices) const {
    auto it = values_.find({dispid, key(indices)});
    // Falls back from the exact index to the put for all: after 131(-1) = A and 131(2) = B, index
    // 2 reads B and index 1 reads A.
    if (it == values_.end() && indices.size() == 1)
        it = values_.find({dispid, QStringLiteral("-1")});
    return it == values_.end() ? QVariant() : it->second;
}

bool PesgoaModel::hasProperty(int dispid, const QVariantList& indices) const {
    return property(dispid, indices).isValid();
}

QVariant PesgoaModel::call(int dispid, const QVariantList& args) {
    record({PesgoaOp::Call, dispid, args, {}});
    return {};
}

void PesgoaModel::setSubsetCurrent(int n, bool current) {
    // Stored inverted, so the zeroed array of a new or cleared model means that every subset is
    // current.
    if (n >= 0 && n < kAxes) notCurrent_[static_cast<std::size_t>(n)] = !current;
}

bool PesgoaModel::subsetCurrent(int n) const {
    return n < 0 || n >= kAxes || !notCurrent_[static_cast<std::size_t>(n)];
}

void PesgoaModel::clearProperties() {
    values_.clear();
    axes_ = {};
    notCurrent_ = {};
    workingAxis_ = 0;
    points_ = 0;
    noData_ = -9999;
    marker_ = {};
}

QColor PesgoaModel::plotColour() const {
    return colorFromValue(property(DISPID_PESGOA_GraphBackColor)).value_or(Qt::black);
}

QColor PesgoaModel::surroundColour() const {
    return colorFromValue(property(DISPID_PESGOA_DeskColor)).value_or(Qt::black);
}

// Keeps the drawing state in step with a put.
void PesgoaModel::apply(int dispid, const QVariantList& indices, const QVariant& value) {
    // The axis (subset) a per-subset put addresses; every axis for index -1.
    auto forSubsets = [&](auto&& fn) {
        if (indices.size() != 1) return;
        const auto n = toIndex(indices[0]);
        if (n == -1) {
            for (PesgoaAxis& a : axes_) fn(a);
        } else if (n && *n >= 0 && *n < kAxes) {
            fn(axes_[static_cast<std::size_t>(*n)]);
        }
    };
    // The axis chosen by an earlier DISPID_PESGOA_WorkingAxis put, so that put must come before
    // the label, scale, limits and colour meant for an axis. The index needs no check here because
    // that case stores only 0 to 3.
    PesgoaAxis& current = axes_[static_cast<std::size_t>(workingAxis_)];
    const bool plain = indices.isEmpty();
    switch (dispid) {
    case DISPID_PESGOA_Points:
        if (plain) points_ = pointCountOf(value);
        return;
    // Starts a new set of points: coordinates go and all subsets count as current again, while
    // labels, colours, scales and built axes stay.
    case DISPID_PESGOA_ResetPoints:
        if (!plain) return;
        points_ = pointCountOf(value);
        for (PesgoaAxis& a : axes_) {
            a.x.clear();
            a.y.clear();
        }
        notCurrent_ = {};
        return;
    case DISPID_PESGOA_NoDataValue:
        if (plain) noData_ = toNumber(value).value_or(noData_);
        return;
    case DISPID_PESGOA_XData:
    case DISPID_PESGOA_YData: {
        if (indices.size() != 2) return;
        const auto s = toIndex(indices[0]);
        const auto p = toIndex(indices[1]);
        if (!s || !p || *s < 0 || *s >= kAxes || *p < 0 || *p > kMaxPointIndex) return;
        PesgoaAxis& a = axes_[static_cast<std::size_t>(*s)];
        std::vector<double>& data = dispid == DISPID_PESGOA_XData ? a.x : a.y;
        // Points may arrive in any order: putting index 5 into an empty vector makes six entries,
        // with 0 to 4 NaN until they are put. A value that is no number also becomes NaN, which
        // takes the point off the curve.
        if (data.size() <= static_cast<std::size_t>(*p)) data.resize(static_cast<std::size_t>(*p) + 1, kNaN);
        data[static_cast<std::size_t>(*p)] = toNumber(value).value_or(kNaN);
        return;
    }
    case DISPID_PESGOA_SubsetLabel:
        forSubsets([&](PesgoaAxis& a) { a.subsetLabel = value.toString(); });
        return;
    case DISPID_PESGOA_SubsetColor:
        forSubsets([&](PesgoaAxis& a) { a.subsetColour = colorFromValue(value); });
        return;
    case DISPID_PESGOA_AxisBuilt:
        forSubsets([&](PesgoaAxis& a) { a.built = toNumber(value).value_or(0) != 0; });
        return;
    case DISPID_PESGOA_WorkingAxis:
        if (plain) {
            const auto n = toIndex(value);
            if (n && *n >= 0 && *n < kAxes) workingAxis_ = *n;
        }
        return;
    case DISPID_PESGOA_YAxisLabel:
        if (plain) current.label = value.toString();
        return;
    case DISPID_PESGOA_YScale:
        if (plain) current.scale = toIndex(value).value_or(0);
        return;
    case DISPID_PESGOA_YMin:
        if (plain) current.fixedMin = value.toString();
        return;
    case DISPID_PESGOA_YMax:
        if (plain) current.fixedMax = value.toString();
        return;
    case DISPID_PESGOA_YAxisColor:
        if (plain) current.colour = colorFromValue(value);
        return;
    case DISPID_PESGOA_MarkerX:
    case DISPID_PESGOA_MarkerStyle:
    case DISPID_PESGOA_MarkerColor:
        if (indices.size() != 1 || toIndex(indices[0]) != 0) return;
        if (dispid == DISPID_PESGOA_MarkerX)
            marker_.x = toNumber(value);
        else if (dispid == DISPID_PESGOA_MarkerStyle)
            marker_.style = toIndex(value).value_or(0);
        else
            marker_.colour = colorFromValue(value);
        return;
    default: return;
    }
}

// ------------------------------------------------------------------ layout

namespace {

// 1, 2 or 5 times a power of ten, giving about `divisions` steps over span.
double niceStep(double span, double divisions) {
    // Guards log10 against zero and gives the tick loops a positive step to advance by.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    // A span of 15 in 5 divisions makes rough 3 and mag 1, so 1 and 2 are too small and the step
    // is 5. A span of 37 makes rough 7.4, past 5, so the step is 10. The factor 1.0001 lets a
    // rough value that rounding put just over 2 still give 2.
    const double rough = span / divisions;
    const double mag = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (rough <= m * mag * 1.0001) return m * mag;
    return 10 * mag;
}

// Indices of the points the graph holds: below the point count once it was put.
std::size_t pointLimit(const PesgoaModel& model, const PesgoaAxis& a) {
    // A point needs both coordinates, so the shorter vector sets the limit. A point count of 0
    // means no count, and then every stored pair is considered.
    const std::size_t n = std::min(a.x.size(), a.y.size());
    return model.pointCount() > 0 ? std::min(n, static_cast<std::size_t>(model.pointCount())) : n;
}

bool plotted(const PesgoaModel& model, double x, double y) {
    return std::isfinite(x) && std::isfinite(y) && y != model.noDataValue();
}

QColor axisColour(const PesgoaAxis& a, int n) {
    // An axis prefers its own colour and then its curve's; subsetColour tries them the other way
    // round. Putting just one of the two therefore colours both alike.
    if (a.colour) return *a.colour;
    if (a.subsetColour) return *a.subsetColour;
    return kDefaultSubsetColours[n];
}

QColor subsetColour(const PesgoaAxis& a, int n) {
    if (a.subsetColour) return *a.subsetColour;
    if (a.colour) return *a.colour;
    return kDefaultSubsetColours[n];
}

// The grey of an axis or legend entry whose value is not current.
const QColor kNotCurrentColour(150, 150, 150);

QString tickText(double v, double step) {
    if (std::abs(v) < step * 1e-6) v = 0;
    // Enough decimals to tell neighbouring ticks apart: a step of 0.05 has a -log10 of about 1.3
    // and gets 2, a step of 0.1 gets 1. Subtracting 1e-9 stops rounding from lifting that exact 1
    // to 2.
    const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(v, 'f', decimals);
}

std::vector<int> axesBuilt(const PesgoaModel& model) {
    std::vector<int> built;
    for (int n = 0; n < PesgoaModel::kAxes; ++n)
        if (model.axis(n).built) built.push_back(n);
    return built;
}

}  // namespace

QPointF PesgoaLayout::map(int n, double x, double y) const {
    const double xs = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0;
    const double lo = yMin[static_cast<std::size_t>(n)];
    const double hi = yMax[static_cast<std::size_t>(n)];
    const double ys = hi > lo ? (y - lo) / (hi - lo) : 0;
    // Y is flipped because pixel rows count downwards: lo lands on the bottom edge and hi on the
    // top. Values beyond the range land outside the plot, so curves need the clip set in
    // paintPesgoa.
    return {plot.left() + xs * plot.width(), plot.bottom() - ys * plot.height()};
}

std::pair<double, double> pesgoaYRange(const PesgoaModel& model, int n) {
    const PesgoaAxis& a = model.axis(n);
    if (a.scale == 3) {
        const auto lo = toNumber(a.fixedMin);
        const auto hi = toNumber(a.fixedMax);
        if (lo && hi && *lo < *hi) return {*lo, *hi};
    }
    // Automatic: the points' range, widened to whole steps.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    const std::size_t limit = pointLimit(model, a);
    for (std::size_t p = 0; p < limit; ++p) {
        if (!plotted(model, a.x[p], a.y[p])) continue;
        lo = std::min(lo, a.y[p]);
        hi = std::max(hi, a.y[p]);
    }
    // The bounds are still inverted from their start values when no point could be plotted.
    if (!(lo <= hi)) return {0, 10};
    // A flat curve gets room on both sides, so a constant 7 gives a scale from 6 to 8. The
    // tolerance grows with the value, as rounding differences do.
    if (hi - lo < 1e-9 * std::max(1.0, std::abs(hi))) {
        lo -= 1;
        hi += 1;
    }
    // Values from 3 to 18 give a step of 5 and a scale from 0 to 20.
    const double step = niceStep(hi - lo, 5);
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step};
}

PesgoaLayout layoutPesgoa(const QPainter& painter, const QRectF& rect, const PesgoaModel& model) {
    PesgoaLayout l;
    // Measures with the painter's current font, so the labels must be drawn in that same font;
    // paintPesgoa calls this before it switches to bold for the title.
    const QFontMetricsF fm(painter.font());
    const double line = fm.height();
    const std::vector<int> built = axesBuilt(model);

    // These margins match the offsets used in paintPesgoa. Moving the title, subtitle, axis texts
    // or legend there needs the same change here.
    double top = line * 1.6;
    if (!model.subtitle().isEmpty()) top += line;
    double bottom = line + 6;
    if (!model.xAxisLabel().isEmpty()) bottom += line;
    if (!built.empty()) bottom += line + 6;  // legend

    for (int n : built) {
        const auto [lo, hi] = pesgoaYRange(model, n);
        l.yMin[static_cast<std::size_t>(n)] = lo;
        l.yMax[static_cast<std::size_t>(n)] = hi;
    }
    for (int n = 0; n < PesgoaModel::kAxes; ++n)
        if (!model.axis(n).built) l.yMin[static_cast<std::size_t>(n)] = 0, l.yMax[static_cast<std::size_t>(n)] = 1;

    const double axisWidth = fm.horizontalAdvance(QStringLiteral("-00000.0")) + line + 10;
    const double left = std::max<std::size_t>(built.size(), 1) * axisWidth;
    const double right = fm.horizontalAdvance(QStringLiteral("00000")) / 2 + 6;
    l.plot = QRectF(rect.left() + left, rect.top() + top, std::max(1.0, rect.width() - left - right),
                    std::max(1.0, rect.height() - top - bottom));

    // X runs from 0 to the point count + 1 (points carry X = index + 1).
    l.xMin = 0;
    // A count of 12 gives an axis from 0 to 13. Without a count the largest X on the built axes
    // decides, and 10 is used when none is above 0.
    double xMax = model.pointCount() > 0 ? model.pointCount() + 1.0 : 0.0;
    if (xMax <= 0) {
        for (int n : built) {
            const PesgoaAxis& a = model.axis(n);
            for (double x : a.x)
                if (std::isfinite(x)) xMax = std::max(xMax, x);
        }
        if (xMax <= 0) xMax = 10;
    }
    l.xMax = xMax;
    return l;
}

// ------------------------------------------------------------------ drawing

void paintPesgoa(QPainter& p, const QRectF& rect, const PesgoaModel& model) {
    p.save();
    p.fillRect(rect, model.surroundColour());
    const PesgoaLayout l = layoutPesgoa(p, rect, model);
    const QFontMetricsF fm(p.font());
    const double line = fm.height();
    const std::vector<int> built = axesBuilt(model);
    const QColor textColour(Qt::white);
    const QColor gridColour(64, 64, 64);

    // Title and subtitle.
    QFont titleFont = p.font();
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(textColour);
    p.drawText(QRectF(rect.left(), rect.top() + 2, rect.width(), line * 1.4), Qt::AlignCenter, model.title());
    QFont plainFont = titleFont;
    plainFont.setBold(false);
    p.setFont(plainFont);
    if (!model.subtitle().isEmpty())
        p.drawText(QRectF(rect.left(), rect.top() + line * 1.4, rect.width(), line), Qt::AlignCenter,
                   model.subtitle());

    // Plot area with the X grid.
    p.fillRect(l.plot, model.plotColour());
    const double xStep = niceStep(l.xMax - l.xMin, 10);
    for (double x = std::ceil(l.xMin / xStep) * xStep; x <= l.xMax + xStep * 1e-9; x += xStep) {
        // Only the X part is used, so axis 0 serves whether or not it is built.
        const double px = l.map(0, x, 0).x();
        p.setPen(QPen(gridColour, 1, Qt::DotLine));
        if (px > l.plot.left() + 0.5 && px < l.plot.right() - 0.5) p.drawLine(QPointF(px, l.plot.top()), QPointF(px, l.plot.bottom()));
        p.setPen(textColour);
        p.drawLine(QPointF(px, l.plot.bottom()), QPointF(px, l.plot.bottom() + 3));
        const QString t = tickText(x, xStep);
        const double w = fm.horizontalAdvance(t);
        p.drawText(QRectF(px - w / 2 - 2, l.plot.bottom() + 3, w + 4, line), Qt::AlignCenter, t);
    }
    double below = l.plot.bottom() + 4 + line;
    if (!model.xAxisLabel().isEmpty()) {
        p.drawText(QRectF(l.plot.left(), below, l.plot.width(), line), Qt::AlignCenter, model.xAxisLabel());
        below += line;
    }

    // One Y scale per axis built, side by side to the left of the plot area.
    const double axisWidth = built.empty() ? 0 : (l.plot.left() - rect.left()) / static_cast<double>(built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        const int n = built[i];
        const PesgoaAxis& a = model.axis(n);
        const QColor c = model.subsetCurrent(n) ? axisColour(a, n) : kNotCurrentColour;
        // The first built axis stands on the plot's left edge and each further one a column to its
        // left, in the columns layoutPesgoa made room for.
        const double ax = l.plot.left() - static_cast<double>(i) * axisWidth;
        const double lo = l.yMin[static_cast<std::size_t>(n)];
        const double hi = l.yMax[static_cast<std::size_t>(n)];
        const double yStep = niceStep(hi - lo, 5);
        p.setPen(c);
        p.drawLine(QPointF(ax, l.plot.top()), QPointF(ax, l.plot.bottom()));
        // An automatic scale from 0 to 20 gets ticks at 0, 5, 10, 15 and 20. A fixed scale need
        // not start on a step: 1 to 7 has a step of 2 and ticks at 2, 4 and 6. The 1e-9 terms keep
        // the end ticks when rounding puts them just outside the range.
        for (double y = std::ceil(lo / yStep - 1e-9) * yStep; y <= hi + yStep * 1e-9; y += yStep) {
            const double py = l.map(n, 0, y).y();
            // Horizontal grid lines follow the first built axis only; another scale's ticks may
            // fall at other heights.
            if (i == 0 && py > l.plot.top() + 0.5 && py < l.plot.bottom() - 0.5) {
                p.setPen(QPen(gridColour, 1, Qt::DotLine));
                p.drawLine(QPointF(l.plot.left(), py), QPointF(l.plot.right(), py));
            }
            p.setPen(c);
            p.drawLine(QPointF(ax - 3, py), QPointF(ax, py));
            // Numbers end 5 pixels left of the axis line, and the left part of the column, one
            // text line wide, stays free for the turned label.
            p.drawText(QRectF(ax - axisWidth + line, py - line / 2, axisWidth - line - 5, line),
                       Qt::AlignRight | Qt::AlignVCenter, tickText(y, yStep));
        }
        // The axis label, turned to read upwards.
        p.save();
        // After the turn, local x runs up the screen and local y to the right. The text box is
        // therefore as long as the plot is high, centred on its middle, and one text line wide.
        p.translate(ax - axisWidth + 2, l.plot.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-l.plot.height() / 2, 0, l.plot.height(), line), Qt::AlignCenter, a.label);
        p.restore();
    }

    // Curves: consecutive points of a subset joined, each against its own axis;
    // a subset whose value is not current dotted in grey, as its legend entry.
    p.save();
    p.setClipRect(l.plot);
    p.setRenderHint(QPainter::Antialiasing);
    for (int n : built) {
        const PesgoaAxis& a = model.axis(n);
        p.setPen(model.subsetCurrent(n) ? QPen(subsetColour(a, n), 1.5) : QPen(kNotCurrentColour, 1.5, Qt::DotLine));
        const std::size_t limit = pointLimit(model, a);
        QPainterPath path;
        bool open = false;
        for (std::size_t i = 0; i < limit; ++i) {
            // A missing or no-data point ends the run, and the next good one starts afresh with
            // moveTo, so gaps are not bridged: with point 2 missing from 0 to 4, only 0-1 and 3-4
            // are joined.
            if (!plotted(model, a.x[i], a.y[i])) {
                open = false;
                continue;
            }
            const QPointF pt = l.map(n, a.x[i], a.y[i]);
            if (open)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            open = true;
        }
        p.drawPath(path);
    }
    // The vertical marker.
    if (model.marker().x) {
        const double px = l.map(0, *model.marker().x, 0).x();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(model.marker().colour.value_or(QColor(0, 255, 255)), 1));
        p.drawLine(QPointF(px, l.plot.top()), QPointF(px, l.plot.bottom()));
    }
    // Ends the clip, which would otherwise cut away the legend below the plot.
    p.restore();
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    p.drawRect(l.plot);

    // Legend: a short line in the subset's colour, then its label.
    double lx = l.plot.left();
    for (int n : built) {
        const PesgoaAxis& a = model.axis(n);
        const QString label = a.subsetLabel.isEmpty() ? a.label : a.subsetLabel;
        const double y = below + 3 + line / 2;
        const bool current = model.subsetCurrent(n);
        p.setPen(QPen(current ? subsetColour(a, n) : kNotCurrentColour, 2, current ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(lx, y), QPointF(lx + 20, y));
        p.setPen(current ? textColour : kNotCurrentColour);
        const double w = fm.horizontalAdvance(label);
        p.drawText(QRectF(lx + 24, below + 3, w + 4, line), Qt::AlignLeft | Qt::AlignVCenter, label);
        lx += 24 + w + 16;
    }
    p.restore();
}

// ------------------------------------------------------------------ widget

Pesgoa::Pesgoa(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void Pesgoa::setProperty(int dispid, const QVariant& value) {
    // Puts through the widget schedule a repaint; those made directly on model() do not. Qt merges
    // pending update() calls, so a burst of puts need not redraw the graph each time.
    model_.setProperty(dispid, value);
    update();
}

void Pesgoa::setProperty(int dispid, const QVariantList& indices, const QVariant& value) {
    model_.setProperty(dispid, indices, value);
    update();
}

void Pesgoa::setSubsetCurrent(int n, bool current) {
    if (model_.subsetCurrent(n) == current) return;
    model_.setSubsetCurrent(n, current);
    update();
}

QVariant Pesgoa::call(int dispid, const QVariantList& args) {
    const QVariant r = model_.call(dispid, args);
    update();
    return r;
}

void Pesgoa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    paintPesgoa(p, QRectF(rect()), model_);
}

}  // namespace kx
