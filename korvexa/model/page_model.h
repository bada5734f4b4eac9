// The page model's dimensions, and one reference to "an item" of any page kind
// (a table row, a four- or eight-gauge slot, a graph axis) that finds the
// item's parallel arrays. Commands that act on an item (add, configure, delete,
// units, redraws) are written once against an ItemRef instead of once per kind.
#pragma once

#include <QString>

#include <optional>

namespace korvexa {

// Pages of each kind (tables, gauges, graphs).
constexpr int kPages = 5;
// Table pages: 26 rows shown as two grids of 13 (left rows 0-12, right 13-25).
constexpr int kTableRows = 26;
constexpr int kGridRows = 13;
constexpr int kTableGrids = 2 * kPages;
// Gauge pages: four or eight slots a page, in two slot spaces.
constexpr int kGauge4PerPage = 4;
constexpr int kGauge8PerPage = 8;
constexpr int kGauge4Slots = kGauge4PerPage * kPages;
constexpr int kGauge8Slots = kGauge8PerPage * kPages;
// Graph pages: four axes a page; slot = 4 x page + axis.
constexpr int kGraphAxes = 4;
constexpr int kGraphSlots = kGraphAxes * kPages;
// The fifteen page names: tables 0-4, gauges 5-9, graphs 10-14.
constexpr int kPageNames = 3 * kPages;
// Rows of the supported-parameter catalogue and of a category item list.
constexpr int kCatalogueRows = 500;
constexpr int kItemListRows = 251;
// Texts of a parameter record (code, category, name, unit, value, raw).
constexpr int kRecordTexts = 6;

enum class ItemKind { Table, Gauge4, Gauge8, Graph };

// One item place of the page model. Built only through the checked factories,
// so every index it holds is in range.
class ItemRef {
public:
    // Row 0-25 of table page 0-4.
    static std::optional<ItemRef> table(int page, int row);
    // Row 0-12 of table grid 0-9 (grid 2p is page p's left grid, 2p+1 its right).
    static std::optional<ItemRef> tableGrid(int grid, int gridRow);
    // Slot of a gauge layout (4: 0-19, 8: 0-39); any other layout gives none.
    static std::optional<ItemRef> gauge(int layout, int slot);
    // Axis 0-3 of graph page 0-4.
    static std::optional<ItemRef> graph(int page, int axis);

    ItemKind kind() const { return kind_; }
    int page() const { return page_; }
    // Table row (0-25), gauge position within its page, or graph axis.
    int index() const { return index_; }
    // Slot in its slot space (4p+q, 8p+q, 4p+axis); the row for a table.
    int slot() const;
    bool isGauge() const { return kind_ == ItemKind::Gauge4 || kind_ == ItemKind::Gauge8; }
    // 4 or 8 for gauge slots, 0 otherwise.
    int layout() const;
    // Tables: grid 0-9, grid side (0 left, 1 right) and row within the grid.
    int grid() const { return 2 * page_ + side(); }
    int side() const { return index_ < kGridRows ? 0 : 1; }
    int gridRow() const { return index_ % kGridRows; }

    // The same position in the other gauge layout: 4-gauge slot 4p+q and
    // 8-gauge slot 8p+q for q 0-3; none for other kinds and 8-gauge positions 4-7.
    std::optional<ItemRef> twin() const;

    bool operator==(const ItemRef& o) const {
        return kind_ == o.kind_ && page_ == o.page_ && index_ == o.index_;
    }

    // ---- the item's arrays ----------------------------------------------------
    // Item code as decimal text ("" for none) and raw value text. Read only:
    // an item goes on or off its place through setItem.
    const QString& code() const;
    const QString& raw() const;
    // Places the item of code and raw on the row, slot or axis, or takes the
    // item off with an empty code. A graph axis also takes the item's name,
    // by which its graph draws and polls it (an axis without a name is off
    // the graph). The one place where a page's items change: false, and
    // nothing changed, while a recording holds the pages (pagesHeld). The
    // caller shows the change only when it was made.
    bool setItem(const QString& code, const QString& raw, const QString& axisName = QString()) const;
    bool clearItem() const { return setItem(QString(), QString()); }
    // The layout switch: this gauge slot takes the item of the same position
    // in the other layout (twin). Not held: the slots of the layout on show
    // keep their items.
    void takeTwinItem(const ItemRef& twin) const;
    // Units flag (1 English, 0 metric).
    double& units() const;
    // Display texts: [0] code, [1] name, [2] value, [3] unit (tables and gauges;
    // nullptr for graph axes, whose name and unit live in names()/unitText()).
    QString* cells() const;
    // Update speed (1 slow, 2 medium, 4 fast); nullptr for graph axes.
    double* speed() const;
    // Alarm limit text and sound file, bound 0 upper, 1 lower; nullptr for
    // graph axes or a bound other than 0 and 1.
    QString* limit(int bound) const;
    QString* sound(int bound) const;
    // Gauge kind (0 readout, 1 tachometer, 2 speedometer, 3 temperature,
    // 4 multi purpose) and the kind saved when the slot was hidden; nullptr
    // unless a gauge slot.
    double* gaugeType() const;
    double* savedType() const;
    // Item-list row the item came from.
    double& itemRow() const;
    // Last live reading: [0] unit, [1] value, [2] raw; nullptr for graph axes,
    // whose model keeps none.
    QString* last() const;
    // Graph axes only: display name and unit text; nullptr otherwise.
    QString* graphName() const;
    QString* graphUnit() const;

private:
    ItemRef(ItemKind k, int page, int index) : kind_(k), page_(page), index_(index) {}
    ItemKind kind_;
    int page_;
    int index_;
};

// ---- the recording hold ---------------------------------------------------------
//
// Every pass of a log visits the same items in the same order, so a recording
// holds the pages from its start request (its log header written) until its
// log is closed, the pass end after the stop request: while it lasts no item
// goes on or off a table row, a gauge slot or a graph axis, whatever command
// asks (ItemRef::setItem refuses). The program's log recorder sets it.
extern bool pagesheld;
inline bool pagesHeld() { return pagesheld; }

// The gauge layout page p shows (4 or 8, from its count); 0 for a page out of
// range or a count that is neither.
int gaugeLayoutOf(int page);
// True when a slot of gauge page p in the layout holds an item.
bool gaugePageHoldsItem(int page, int layout);
// True when a row of table page p holds an item.
bool tablePageHoldsItem(int page);
// True when an axis of graph page p holds a named item (one its curves plot).
bool graphPageHoldsItem(int page);

// ---- what an item's value on screen rests on -------------------------------------
//
// A value is shown only after a reading of it. An item whose poll brought no
// reading keeps its last value, shown as not current until it reads again.
// A reading belongs to the item code it was taken for: an item placed,
// replaced or taken off has none. Loading or closing a configuration forgets
// every reading. Kept apart from the page model's arrays: nothing of it is
// saved.
enum class ValueState {
    None,     // no reading since the item was placed or loaded
    Current,  // the last poll brought a reading
    Stale,    // a later poll brought none: the value is kept, not current
};

struct ItemReading {
    ValueState state = ValueState::None;
    QString value;  // value text and unit of the last reading
    QString unit;
};

// The item's reading; state None when its code has none.
ItemReading readingOf(const ItemRef& item);
inline ValueState valueState(const ItemRef& item) { return readingOf(item).state; }
// A poll of the item brought this value: it is current.
void noteReading(const ItemRef& item, const QString& value, const QString& unit);
// A poll of the item brought no reading: a value it holds is no longer
// current. Answers the state now.
ValueState noteNoReading(const ItemRef& item);
// The reading of one item carried to another (a gauge position entering the
// other layout).
void copyReading(const ItemRef& from, const ItemRef& to);
// Every item: no reading.
void clearReadings();
// The vehicle is gone: every value read from it is kept, no longer current.
void staleReadings();

}  // namespace korvexa
