#include "platform/controls/agauge.h"

#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kx {

// ------------------------------------------------------------------ model

void AGaugeModel::applyDial(GaugeDial dial, bool small) {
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
        return;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok && std::isfinite(v)) value_ = v;
}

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
    event->accept();
}

void AGauge::paintEvent(QPaintEvent*) {
    // A plain dial until the gauge drawing arrives: frame, arc, needle, caption.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
    const double side = std::min(r.width(), r.height()) * 0.8;
    const QRectF dial(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawArc(dial, -45 * 16, 270 * 16);
    const double span = model_.Max() - model_.Min();
    const double f = span > 0 ? std::clamp((model_.Value() - model_.Min()) / span, 0.0, 1.0) : 0;
    const double angle = (225.0 - 270.0 * f) * M_PI / 180.0;
    const QPointF c = dial.center();
    p.drawLine(c, QPointF(c.x() + std::cos(angle) * side * 0.45, c.y() - std::sin(angle) * side * 0.45));
    p.drawText(r.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, model_.Caption());
}

}  // namespace kx
