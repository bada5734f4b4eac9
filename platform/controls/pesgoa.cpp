#include "platform/controls/pesgoa.h"

#include <QPainter>

namespace kx {

QString PesgoaModel::key(const QVariantList& indices) {
    QStringList parts;
    for (const QVariant& v : indices) parts << v.toString();
    return parts.join(QLatin1Char(','));
}

void PesgoaModel::setProperty(int dispid, const QVariant& value) { setProperty(dispid, {}, value); }

void PesgoaModel::setProperty(int dispid, const QVariantList& indices, const QVariant& value) {
    values_[{dispid, key(indices)}] = value;
    log_.push_back({PesgoaOp::Set, dispid, indices, value});
}

QVariant PesgoaModel::property(int dispid) const { return property(dispid, {}); }

QVariant PesgoaModel::property(int dispid, const QVariantList& indices) const {
    const auto it = values_.find({dispid, key(indices)});
    return it == values_.end() ? QVariant() : it->second;
}

bool PesgoaModel::hasProperty(int dispid, const QVariantList& indices) const {
    return values_.count({dispid, key(indices)}) != 0;
}

QVariant PesgoaModel::call(int dispid, const QVariantList& args) {
    log_.push_back({PesgoaOp::Call, dispid, args, {}});
    return {};
}

Pesgoa::Pesgoa(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void Pesgoa::setProperty(int dispid, const QVariant& value) {
    model_.setProperty(dispid, value);
    update();
}

void Pesgoa::setProperty(int dispid, const QVariantList& indices, const QVariant& value) {
    model_.setProperty(dispid, indices, value);
    update();
}

QVariant Pesgoa::call(int dispid, const QVariantList& args) {
    const QVariant r = model_.call(dispid, args);
    update();
    return r;
}

void Pesgoa::paintEvent(QPaintEvent*) {
    // A plain frame with the title until the graph drawing arrives.
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, Qt::black);
    p.setPen(Qt::gray);
    p.drawRect(r);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
               model_.property(DISPID_PESGOA_Title).toString());
}

}  // namespace kx
