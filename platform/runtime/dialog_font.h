// The dialogs' designed face, "MS Sans Serif", shown in the Arial-compatible
// face, whose widths are close to it.
#pragma once

#include <QFont>
#include <QString>

namespace kx {

inline QFont dialogFont(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace kx
