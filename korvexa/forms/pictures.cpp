#include "korvexa/forms/pictures.h"

#include <QFont>
#include <QPainter>

namespace korvexa {

QPixmap namePlate(int width, int height, int dx, int dy, qreal radius, int textPixels) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    const QRectF plate(dx, dy, width - 2 * dx, height - 2 * dy);
    p.drawRoundedRect(plate, radius, radius);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(textPixels);
    f.setBold(true);
    p.setFont(f);
    p.drawText(plate, Qt::AlignCenter, QStringLiteral("Korvexa"));
    return pm;
}

}  // namespace korvexa
