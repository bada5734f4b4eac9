// The item list that a category menu builds from the supported-parameter
// catalogue (or, without a vehicle, from the playback catalogue), the eleven
// category entries, and the three item dialogs' list boxes it fills.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kx {
class ListBox;
}

namespace korvexa {

// Rows 0 to 250 by columns 0 to 5 in parameter record order: code, category
// mask, name, unit, value, raw value. Rows 0 to newcnt - 1 are the current
// list; later rows keep what a longer list left there.
extern QString itemlistarr[251][6];

// Where an item-list row was copied from: a row of the supported-parameter
// catalogue, or a column of the playback catalogue (logpidarr and the
// playback buffer). Whatever is placed from the list takes its code, raw
// value and log column from here, never from the list position.
struct ItemSource {
    enum Kind { None, Catalogue, Playback };
    Kind kind = None;
    int row = -1;
};
extern ItemSource itemlistsource[251];
// The playback catalogue column that list entry 0-250 was copied from; none
// for an entry from the supported-parameter catalogue, an empty entry, or an
// entry or column out of range.
std::optional<int> entryLogColumn(int entry);

// One entry of the "Add Items" and "Select Item" submenus.
struct ItemCategory {
    const char* entry;          // the mnuItemList entry
    const char* twin;           // its mnuSelectItem twin
    int bit;                    // CategoryMask bit (30 to 21); -1 lists every row
    const char* dialogCaption;  // caption of the item dialog it opens
    const char* errorCode;      // code of its error box
};
// "Show All Items", then the ten categories in the order of their bits.
extern const ItemCategory kItemCategories[11];

// The gauge and graph item dialogs: how a category entry opens them. Until a
// dialog installs its own, its entries are empty and a category entry aimed
// at it fills the list and opens nothing.
struct ItemDialogs {
    std::function<kx::ListBox*()> gaugeBox;  // Form9.GaugeItemEntry
    std::function<kx::ListBox*()> graphBox;  // Form10.GraphItemEntry
    // Ticks the slot's item in the gauge list (getgaugecheck of the slot in
    // form4.ndx1 or ndx2 by the layout).
    std::function<void()> preselectGauge;
    // Captions and shows the dialog (Form9 modeless, Form10 modal).
    std::function<void(const QString& caption)> showGauge;
    std::function<void(const QString& caption)> showGraph;
};
ItemDialogs& itemDialogs();

}  // namespace korvexa
