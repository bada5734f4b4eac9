// The texts an empty page shows in its first table row and first gauge
// readout: without a vehicle it asks for a connect, with one for items.
#pragma once

#include <QString>

#include "korvexa/model/connection_state.h"

namespace korvexa {

inline QString connectPlaceholder() { return QStringLiteral("Press (F8) to connect"); }
inline QString setupPlaceholder() { return QStringLiteral("Click (Setup) to add parameters"); }

// Whether a cell or readout shows one of the two rather than an item or value.
inline bool isPagePlaceholder(const QString& text) {
    return text == connectPlaceholder() || text == setupPlaceholder();
}

// The placeholder an empty page shows now.
inline QString emptyPagePlaceholder() { return vehicleConnected() ? setupPlaceholder() : connectPlaceholder(); }

}  // namespace korvexa
