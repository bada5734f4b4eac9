// The category item lists: what the item dialogs' list boxes are and how a
// category entry fills them.
#pragma once

#include <QString>

#include <vector>

#include "korvexa/model/catalogue_model.h"

namespace kx {
class ListBox;
}

namespace korvexa {

// The list boxes of the item dialogs, in the order table, gauge, graph (the
// boxes of dialogs not built are left out).
std::vector<kx::ListBox*> itemListBoxes();

// Adds one name as the next entry of every item list box (the log reader,
// one per playback catalogue row).
void addItemListName(const QString& name);

// fillitemlist: builds the item list of one category entry and opens the item
// dialog that listtarget names (see kItemCategories).
void fillitemlist(const ItemCategory& category);

}  // namespace korvexa
