#include "korvexa/forms/pictures.h"

#include <QFont>
#include <QPainter>

#include <map>
#include <tuple>

namespace korvexa {

namespace {

QPixmap drawNamePlate(int width, int height, int dx, int dy, qreal radius, int textPixels) {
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

}  // namespace

QPixmap namePlate(int width, int height, int dx, int dy, qreal radius, int textPixels) {
    // Drawn once for each size: every start of the main window and the
    // splash asks for the same few (the text's antialiased drawing is most of
    // a form's picture cost). Kept for the process, never destroyed, so that
    // no picture outlives the application object at exit.
    using Key = std::tuple<int, int, int, int, qreal, int>;
    static auto* const drawn = new std::map<Key, QPixmap>;
    const Key key{width, height, dx, dy, radius, textPixels};
    auto it = drawn->find(key);
    if (it == drawn->end()) it = drawn->emplace(key, drawNamePlate(width, height, dx, dy, radius, textPixels)).first;
    return it->second;
}

}  // namespace korvexa
