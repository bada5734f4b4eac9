/*
 * Keeps a gauge's value, caption and range in a plain model and paints them as a round dial with a
 * 270 degree scale. The widget's setters change the model and then ask Qt for a repaint;
 * paintEvent hands the model to paintAGauge, which can also draw into another painter without a
 * widget. Scale marks and needle share one mapping from value to angle, so they agree only while
 * both use the model's Min and Max. Mouse presses leave as a signal with the position in twips.
 */
#include "platform/controls/agauge.h"

#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kx {

// ------------------------------------------------------------------ model

void AGaugeModel::applyDial(GaugeDial dial, bool small) {
    // Only caption and range follow the preset. The value, the current flag and the display
    // settings stay, so a needle already showing moves to its place on the new scale.
    dial_ = dial;
    min_ = 0;
    switch (dial) {
    case GaugeDial::Tachometer:
        caption_ = QStringLiteral("RPM X 1000");
        max_ = 10;
        break;
    case GaugeDial::Speedometer:
        caption_ = QStringLiteral("Vehicle Speed");
        max_ = 100;
        break;
    case GaugeDial::Temperature:
        caption_ = small ? QStringLiteral("Temp") : QStringLiteral("Temperature");
        max_ = 320;
        break;
    case GaugeDial::MultiPurpose:
        caption_ = QStringLiteral("Multi Purpose");
        max_ = 40;
        break;
    }
}

void AGaugeModel::setValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        VbError error(0);
        double v = 0;
        if (!trapSilently([&] { v = toDouble(value.toString()); }, &error)) return;
        value_ = v;
        hasValue_ = true;
        return;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    // A NaN would pass through the clamp in needleAngle and give the needle no direction, so
    // non-finite numbers are dropped here.
    if (ok && std::isfinite(v)) {
        value_ = v;
        hasValue_ = true;
    }
}

// Looks up with find, since operator[] would insert an entry and cannot be used in a const method.
int AGaugeModel::displaySetting(int dispid) const {
    const auto it = settings_.find(dispid);
    return it == settings_.end() ? 0 : it->second;
}

void AGaugeModel::setDisplaySetting(int dispid, int value) { settings_[dispid] = value; }

QVariant AGaugeModel::property(int dispid) const {
    switch (dispid) {
    case DISPID_AGAUGE_Value:
    case DISPID_AGAUGE_Default: return value_;
    case DISPID_AGAUGE_Caption: return caption_;
    default: return displaySetting(dispid);
    }
}

// A number without a case of its own is stored as an integer display setting, and a value that
// does not convert raises a type mismatch before anything is stored. Reading such a number back
// through property() gives 0 if it was never set.
void AGaugeModel::setProperty(int dispid, const QVariant& value) {
    switch (dispid) {
    case DISPID_AGAUGE_Value:
    case DISPID_AGAUGE_Default: setValue(value); return;
    case DISPID_AGAUGE_Caption: caption_ = value.toString(); return;
    default: {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok) raiseError(vbErrTypeMismatch);
        setDisplaySetting(dispid, v);
    }
    }
}

// ------------------------------------------------------------------ widget

AGauge::AGauge(QWidget* parent, GaugeDial dial, bool small) : QWidget(parent) {
    model_.applyDial(dial, small);
    setFocusPolicy(Qt::StrongFocus);
}

void AGauge::setValue(const QVariant& value) {
    model_.setValue(value);
    update();
}

void AGauge::setCaption(const QString& caption) {
    model_.setCaption(caption);
    update();
}

void AGauge::setDisplaySetting(int dispid, int value) {
    model_.setDisplaySetting(dispid, value);
    update();
}

void AGauge::clearValue() {
    if (!model_.HasValue()) return;
    model_.clearValue();
    update();
}

// An unchanged flag returns early, so a caller that reports the state repeatedly causes no
// repaints.
void AGauge::setCurrent(bool current) {
    if (model_.Current() == current) return;
    model_.setCurrent(current);
    update();
}

// Value and has-value flag are taken over, but not range or caption: a reading of 80 from a 0 to
// 320 gauge rests on the upper end stop of a 0 to 40 one.
void AGauge::copyFrom(const AGauge& source) {
    model_.copyFrom(source.model_);
    update();
}

void AGauge::setProperty(int dispid, const QVariant& value) {
    model_.setProperty(dispid, value);
    update();
}

void AGauge::press(int button, int shift, double x, double y) {
    emit MouseDown(button, shift, static_cast<float>(x), static_cast<float>(y));
}

void AGauge::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    press(vbButton(event->button()), vbShift(event->modifiers()), pixelsToTwips(pos.x()),
          pixelsToTwips(pos.y()));
    // Accepting the event keeps Qt from passing the press on to the parent widget.
    event->accept();
}

void AGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    paintAGauge(p, QRectF(rect()), model_);
}

// ------------------------------------------------------------------ drawing

double needleAngle(const AGaugeModel& model) {
    const double span = model.Max() - model.Min();
    // With 80 on a 0 to 320 dial, f is 0.25 and the angle 225 - 67.5 = 157.5 degrees, left and
    // slightly up. An empty or reversed range gives 0, which avoids the division and parks the
    // needle at the lower stop.
    const double f = span > 0 ? std::clamp((model.Value() - model.Min()) / span, 0.0, 1.0) : 0.0;
    return 225.0 - 270.0 * f;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// A point at angle degrees (counter-clockwise from three o'clock) and
// distance r from c, in screen coordinates (y down).
QPointF polar(const QPointF& c, double degrees, double r) {
    const double a = degrees * kPi / 180.0;
    // The sine is subtracted because screen y grows downwards: 90 degrees must land above the
    // centre.
    return {c.x() + std::cos(a) * r, c.y() - std::sin(a) * r};
}

// Distance between numbered marks: 1, 2, 2.5 or 5 times a power of ten,
// giving about eight divisions over the span.
double majorStep(double span) {
    if (!(span > 0)) return 1;
    // A span of 100 gives rough 12.5 and mag 10, so 1 x 10 is too small and 2 x 10 = 20 is taken.
    // A span of 320 gives rough 40 and a step of 50. The factor 1.0001 keeps a rounding error from
    // pushing an exact fit to the next larger step.
    const double rough = span / 8.0;
    const double mag = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (rough <= m * mag * 1.0001) return m * mag;
    return 10 * mag;
}

QString markText(double v) {
    // Sums of steps may leave a tiny residue near zero, which would print in exponent form; it is
    // shown as 0. Six significant digits hide such residue elsewhere.
    return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6);
}

}  // namespace

QString captionLines(const QString& caption, const QFontMetricsF& metrics, double width) {
    QStringList lines;
    QString line;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line lets an overlong word in whatever its width, and so keeps an
        // empty line from being emitted before it.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

void paintAGauge(QPainter& p, const QRectF& rect, const AGaugeModel& model) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    // Below 8 pixels the radius would fall under 2, too small to draw. The early return needs its
    // own restore to balance the save above.
    if (side < 8) {
        p.restore();
        return;
    }
    const QPointF c = rect.center();
    const double r = side / 2 - 2;

    // Face and rim.
    p.setPen(QPen(QColor(170, 170, 170), std::max(1.0, r * 0.04)));
    p.setBrush(QColor(24, 24, 24));
    p.drawEllipse(c, r, r);

    // Scale: major marks with numbers, four minor marks between them.
    const double lo = model.Min();
    const double hi = model.Max();
    const double span = hi - lo;
    const double step = majorStep(span);
    QFont numberFont = p.font();
    numberFont.setPixelSize(std::max(6, static_cast<int>(r * 0.13)));
    p.setFont(numberFont);
    const QPen majorPen(Qt::white, std::max(1.0, r * 0.025));
    const QPen minorPen(QColor(200, 200, 200), std::max(1.0, r * 0.01));
    if (span > 0) {
        // The small addition keeps the last mark when the division lands just under a whole
        // number. On the 0 to 320 dial, 320 / 50 = 6.4 gives marks up to 300, and the end of the
        // range has no number.
        const int majors = static_cast<int>(std::floor(span / step + 1e-9));
        for (int i = 0; i <= majors; ++i) {
            const double v = lo + i * step;
            // The same formula as in needleAngle, without the clamp; a change to the sweep must be
            // made in both and in the minor marks below, or the needle points beside its number.
            const double a = 225.0 - 270.0 * (v - lo) / span;
            p.setPen(majorPen);
            p.drawLine(polar(c, a, r * 0.78), polar(c, a, r * 0.92));
            const QPointF t = polar(c, a, r * 0.62);
            const QRectF box(t.x() - r * 0.3, t.y() - r * 0.1, r * 0.6, r * 0.2);
            p.drawText(box, Qt::AlignCenter, markText(v));
            // Four minor marks follow each major one except the last, so none are drawn past the
            // final number.
            for (int m = 1; m < 5 && i < majors; ++m) {
                const double mv = v + step * m / 5.0;
                const double ma = 225.0 - 270.0 * (mv - lo) / span;
                p.setPen(minorPen);
                p.drawLine(polar(c, ma, r * 0.85), polar(c, ma, r * 0.92));
            }
        }
    }

    // Caption in the lower part, below the numbers of the end stops.
    QFont captionFont = p.font();
    const int captionPoints = model.displaySetting(83);
    // A point size set through 83 stays fixed when the gauge is resized, while the fallback scales
    // with the radius. Zero or a negative number selects the fallback.
    if (captionPoints > 0)
        captionFont.setPointSize(captionPoints);
    else
        captionFont.setPixelSize(std::max(6, static_cast<int>(r * 0.11)));
    p.setFont(captionFont);
    p.setPen(Qt::white);
    const QRectF captionBox(c.x() - r * 0.55, c.y() + r * 0.55, r * 1.1, r * 0.36);
    p.drawText(captionBox, Qt::AlignCenter, captionLines(model.Caption(), QFontMetricsF(captionFont), captionBox.width()));

    // Needle (none before a value) and hub.
    if (model.HasValue()) {
        const double a = needleAngle(model);
        const QColor needle = model.Current() ? QColor(230, 30, 30) : QColor(150, 150, 150);
        p.setPen(QPen(needle, std::max(2.0, r * 0.05), Qt::SolidLine, Qt::RoundCap));
        // The line starts 0.12 r behind the centre, giving the needle a short tail. The hub is
        // painted afterwards so that it covers the pivot.
        p.drawLine(polar(c, a + 180.0, r * 0.12), polar(c, a, r * 0.85));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(c, r * 0.08, r * 0.08);
    p.restore();
}

}  // namespace kx
