/*
 * Maps an item place of any page kind to its entries in the page model's parallel arrays, and
 * keeps the latest reading of each place beside them. The factories check every index once, so the
 * accessors index the arrays without further tests. Placing an item goes through setItem, which
 * the recording hold can refuse, while a layout switch uses takeTwinItem. Readings carry the item
 * code they were taken for, so changing a place's code is enough to make its old reading stop
 * counting.
 */
#include "korvexa/model/page_model.h"

#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"

namespace korvexa {

namespace {

// Both ends are included.
bool in(int v, int first, int last) { return v >= first && v <= last; }

// One reading per item place, with the code it was taken for.
struct Stored {
    QString code;
    ItemReading reading;
};
struct Readings {
    Stored table[kPages][kTableRows];
    Stored gauge4[kGauge4Slots];
    Stored gauge8[kGauge8Slots];
    Stored graph[kGraphSlots];
};
Readings& readings() {
    // Built at the first call, so it is ready whenever another function here first needs it.
    static Readings r;
    return r;
}
// The graph case leaves the switch for the final return, so every path yields an entry; the
// accessors below follow the same pattern.
Stored& storedOf(const ItemRef& item) {
    Readings& r = readings();
    switch (item.kind()) {
        case ItemKind::Table: return r.table[item.page()][item.index()];
        case ItemKind::Gauge4: return r.gauge4[item.slot()];
        case ItemKind::Gauge8: return r.gauge8[item.slot()];
        case ItemKind::Graph: break;
    }
    return r.graph[item.slot()];
}

}  // namespace

ItemReading readingOf(const ItemRef& item) {
    const Stored& s = storedOf(item);
    // A reading stored under code 12 is ignored once the place holds code 13, without anyone
    // having cleared it.
    if (item.code().isEmpty() || s.code != item.code()) return {};
    return s.reading;
}

void noteReading(const ItemRef& item, const QString& value, const QString& unit) {
    // The place's present code is stored with the reading; readingOf and noteNoReading compare
    // against it later.
    storedOf(item) = {item.code(), {ValueState::Current, value, unit}};
}

ValueState noteNoReading(const ItemRef& item) {
    Stored& s = storedOf(item);
    if (item.code().isEmpty() || s.code != item.code()) return ValueState::None;
    // Only a current reading ages. The value and unit texts stay, so the last value can still be
    // shown.
    if (s.reading.state == ValueState::Current) s.reading.state = ValueState::Stale;
    return s.reading.state;
}

// The code travels with the reading, so it counts at the target only while the target holds the
// same code.
void copyReading(const ItemRef& from, const ItemRef& to) { storedOf(to) = storedOf(from); }

// The stored codes go as well, so noteNoReading answers None for each place until a new reading is
// noted.
void clearReadings() { readings() = Readings(); }

void staleReadings() {
    Readings& r = readings();
    auto stale = [](Stored& s) {
        // A place that never had a reading stays at None instead of turning stale.
        if (s.reading.state == ValueState::Current) s.reading.state = ValueState::Stale;
    };
    for (auto& page : r.table)
        for (Stored& s : page) stale(s);
    for (Stored& s : r.gauge4) stale(s);
    for (Stored& s : r.gauge8) stale(s);
    for (Stored& s : r.graph) stale(s);
}

std::optional<ItemRef> ItemRef::table(int page, int row) {
    if (!in(page, 0, kPages - 1) || !in(row, 0, kTableRows - 1)) return std::nullopt;
    return ItemRef(ItemKind::Table, page, row);
}

std::optional<ItemRef> ItemRef::tableGrid(int grid, int gridRow) {
    if (!in(grid, 0, kTableGrids - 1) || !in(gridRow, 0, kGridRows - 1)) return std::nullopt;
    // Grid 5, row 3 is page 2, right side, so the table row is 13 + 3 = 16.
    return ItemRef(ItemKind::Table, grid / 2, (grid % 2) * kGridRows + gridRow);
}

std::optional<ItemRef> ItemRef::gauge(int layout, int slot) {
    if (layout == kGauge4PerPage && in(slot, 0, kGauge4Slots - 1))
        return ItemRef(ItemKind::Gauge4, slot / kGauge4PerPage, slot % kGauge4PerPage);
    // In the eight-gauge layout, slot 21 is page 2, position 5.
    if (layout == kGauge8PerPage && in(slot, 0, kGauge8Slots - 1))
        return ItemRef(ItemKind::Gauge8, slot / kGauge8PerPage, slot % kGauge8PerPage);
    return std::nullopt;
}

int gaugeLayoutOf(int page) {
    if (!in(page, 0, kPages - 1)) return 0;
    // The count is a double and must equal 4 or 8 exactly.
    if (GaugesPerPage[page] == 4.0) return kGauge4PerPage;
    if (GaugesPerPage[page] == 8.0) return kGauge8PerPage;
    return 0;
}

bool gaugePageHoldsItem(int page, int layout) {
    for (int q = 0; q < layout; ++q) {
        // A layout other than 4 or 8, or a page out of range, yields no ItemRef, so the answer is
        // false.
        const std::optional<ItemRef> item = ItemRef::gauge(layout, layout * page + q);
        if (item && !item->code().isEmpty()) return true;
    }
    return false;
}

bool tablePageHoldsItem(int page) {
    for (int r = 0; r < kTableRows; ++r) {
        const std::optional<ItemRef> item = ItemRef::table(page, r);
        if (item && !item->code().isEmpty()) return true;
    }
    return false;
}

bool graphPageHoldsItem(int page) {
    for (int a = 0; a < kGraphAxes; ++a) {
        const std::optional<ItemRef> item = ItemRef::graph(page, a);
        // The code alone is not enough: curveOf gives an axis without a name no curve.
        if (item && !item->code().isEmpty() && !item->graphName()->isEmpty()) return true;
    }
    return false;
}

std::optional<ItemRef> ItemRef::graph(int page, int axis) {
    if (!in(page, 0, kPages - 1) || !in(axis, 0, kGraphAxes - 1)) return std::nullopt;
    return ItemRef(ItemKind::Graph, page, axis);
}

int ItemRef::slot() const {
    switch (kind_) {
        // A table's slot is its row alone and repeats on each page, so table arrays need the page
        // as well.
        case ItemKind::Table: return index_;
        case ItemKind::Gauge4: return kGauge4PerPage * page_ + index_;
        case ItemKind::Gauge8: return kGauge8PerPage * page_ + index_;
        case ItemKind::Graph: return kGraphAxes * page_ + index_;
    }
    return index_;
}

int ItemRef::layout() const {
    if (kind_ == ItemKind::Gauge4) return kGauge4PerPage;
    if (kind_ == ItemKind::Gauge8) return kGauge8PerPage;
    return 0;
}

std::optional<ItemRef> ItemRef::twin() const {
    if (kind_ == ItemKind::Gauge4) return ItemRef(ItemKind::Gauge8, page_, index_);
    // Four-gauge slot 6 (page 1, position 2) pairs with eight-gauge slot 10. Positions 4 to 7 have
    // no counterpart.
    if (kind_ == ItemKind::Gauge8 && index_ < kGauge4PerPage) return ItemRef(ItemKind::Gauge4, page_, index_);
    return std::nullopt;
}

bool pagesheld = false;

namespace {

// An item place's code [0] and raw value text [1].
QString* itemTexts(ItemKind kind, int page, int index, int slot) {
    switch (kind) {
        case ItemKind::Table: return tableitems[page][index];
        case ItemKind::Gauge4: return gauge4items[slot];
        case ItemKind::Gauge8: return gauge8items[slot];
        case ItemKind::Graph: break;
    }
    return graphitems[page][index];
}

}  // namespace

const QString& ItemRef::code() const { return itemTexts(kind_, page_, index_, slot())[0]; }
const QString& ItemRef::raw() const { return itemTexts(kind_, page_, index_, slot())[1]; }

bool ItemRef::setItem(const QString& code, const QString& raw, const QString& axisName) const {
    // Tested before any text is written, so a refusal leaves the place as it was.
    if (pagesHeld()) return false;
    QString* texts = itemTexts(kind_, page_, index_, slot());
    texts[0] = code;
    texts[1] = raw;
    // The name must go with the code, or namedAxes and curveOf would still count the emptied axis.
    if (kind_ == ItemKind::Graph) graphnames[slot()] = code.isEmpty() ? QString() : axisName;
    return true;
}

void ItemRef::takeTwinItem(const ItemRef& twin) const {
    QString* texts = itemTexts(kind_, page_, index_, slot());
    // Written without the pagesHeld test that setItem makes. Only code and raw text move; a
    // reading is carried separately by copyReading.
    texts[0] = twin.code();
    texts[1] = twin.raw();
}

// Every kind has a units flag, so this gives a reference into the array, and assigning to it
// changes the model.
double& ItemRef::units() const {
    switch (kind_) {
        case ItemKind::Table: return tableengmet[page_][index_];
        case ItemKind::Gauge4: return gauge4engmet[slot()];
        case ItemKind::Gauge8: return gauge8engmet[slot()];
        case ItemKind::Graph: break;
    }
    return graphengmet[slot()];
}

QString* ItemRef::cells() const {
    switch (kind_) {
        case ItemKind::Table: return tablecells[page_][index_];
        case ItemKind::Gauge4: return gauge4cells[slot()];
        case ItemKind::Gauge8: return gauge8cells[slot()];
        case ItemKind::Graph: break;
    }
    return nullptr;
}

double* ItemRef::speed() const {
    switch (kind_) {
        // Speeds are kept per grid side: row 20 is side 1, grid row 7.
        case ItemKind::Table: return &tablespeed[page_][side()][gridRow()];
        case ItemKind::Gauge4: return &gauge4speed[slot()];
        case ItemKind::Gauge8: return &gauge8speed[slot()];
        case ItemKind::Graph: break;
    }
    return nullptr;
}

QString* ItemRef::limit(int bound) const {
    // Checked first, because the bound indexes a pair directly.
    if (!in(bound, 0, 1)) return nullptr;
    switch (kind_) {
        case ItemKind::Table: return &tablelimits[page_][index_][bound];
        case ItemKind::Gauge4: return &gauge4limits[slot()][bound];
        case ItemKind::Gauge8: return &gauge8limits[slot()][bound];
        case ItemKind::Graph: break;
    }
    return nullptr;
}

QString* ItemRef::sound(int bound) const {
    if (!in(bound, 0, 1)) return nullptr;
    switch (kind_) {
        case ItemKind::Table: return &tablesounds[page_][index_][bound];
        case ItemKind::Gauge4: return &gauge4sounds[slot()][bound];
        case ItemKind::Gauge8: return &gauge8sounds[slot()][bound];
        case ItemKind::Graph: break;
    }
    return nullptr;
}

double* ItemRef::gaugeType() const {
    if (kind_ == ItemKind::Gauge4) return &gauge4type[slot()];
    if (kind_ == ItemKind::Gauge8) return &gauge8type[slot()];
    return nullptr;
}

double* ItemRef::savedType() const {
    if (kind_ == ItemKind::Gauge4) return &gauge4savetype[slot()];
    if (kind_ == ItemKind::Gauge8) return &gauge8savetype[slot()];
    return nullptr;
}

double& ItemRef::itemRow() const {
    switch (kind_) {
        // Indexed by grid, not page: row 20 of page 3 is grid 7, grid row 7.
        case ItemKind::Table: return griditemrow[grid()][gridRow()];
        case ItemKind::Gauge4: return gauge4itemrow[slot()];
        case ItemKind::Gauge8: return gauge8itemrow[slot()];
        case ItemKind::Graph: break;
    }
    return graphitemrow[page_][index_];
}

// The pointer leads to the place's three texts in the live state; callers must expect nullptr for
// a graph axis.
QString* ItemRef::last() const {
    if (kind_ == ItemKind::Table) return tablelast[page_][index_];
    if (kind_ == ItemKind::Gauge4) return gauge4last[slot()];
    if (kind_ == ItemKind::Gauge8) return gauge8last[slot()];
    return nullptr;
}

QString* ItemRef::graphName() const { return kind_ == ItemKind::Graph ? &graphnames[slot()] : nullptr; }
QString* ItemRef::graphUnit() const { return kind_ == ItemKind::Graph ? &graphunits[slot()] : nullptr; }

}  // namespace korvexa
