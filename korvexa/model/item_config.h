// Writing an item's settings: a gauge slot's settings go to the slot and to
// its twin in the other layout, so a 4/8 switch keeps them.
#pragma once

#include <optional>

#include "korvexa/model/page_model.h"

namespace korvexa {

// Runs write on the item and, for a gauge slot with one, on its twin.
template <class F>
void withTwin(const ItemRef& item, F write) {
    write(item);
    if (const std::optional<ItemRef> twin = item.twin()) write(*twin);
}

}  // namespace korvexa
