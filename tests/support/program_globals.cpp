// The program's globals, listed once: put back to their start values between
// tests, and written out as text so that a test can compare the program's state
// after two ways of getting somewhere. Every global starts value-initialised
// (0, False, "", empty), so each goes back to T{}. A global added to one of
// the state headers belongs in this list.
#include <QLabel>
#include <QStringList>

#include <map>
#include <optional>
#include <type_traits>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/forms/form1.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "tests/support/program_fixture.h"

// X(global) for every global of the program, by subsystem.
#define KX_PROGRAM_GLOBALS(X)                                                                                         \
    /* shell */                                                                                                       \
    X(pageselect) X(skipsplash) X(aboutmode) X(tabmousedown) X(lastLOGfile) X(appHelpFile)                            \
    /* connection */                                                                                                  \
    X(connection) X(connectedTool) X(comportmask) X(dtcaction) X(lastCFGfile) X(lastVIN) X(supportedarr) X(pidcnt)    \
    X(moduleData) X(connectedonce) X(globVIN) X(dtcclassarr) X(ffdataarr) X(storedListShown) X(freezeFrameRetry)      \
    /* live */                                                                                                        \
    X(haltflag) X(updating) X(cyclecnt) X(retryok) X(milstate) X(milReading) X(LOGcount) X(gauge4last)                \
    X(gauge8last) X(tablelast) X(lastsoundfile) X(lastRawSent) X(noValidReplies)                                      \
    /* catalogue */                                                                                                   \
    X(itemlistarr) X(itemlistsource)                                                                                  \
    /* pages */                                                                                                       \
    X(tableitems) X(tablecells) X(tableengmet) X(tablerowused) X(tableitemrow) X(tablerows) X(gridrows) X(tablerow)   \
    X(SelectedGrid) X(listtarget) X(tablespeed) X(tablelimits) X(tablesounds) X(griditemrow)                          \
    X(GaugesPerPage) X(gauge4items) X(gauge4type) X(gauge4itemrow) X(gauge4engmet) X(gauge8type) X(gauge8itemrow)     \
    X(gauge8engmet) X(gauge4savetype) X(gauge8savetype) X(digitalsize) X(gauge8items) X(gauge4cells) X(gauge8cells)   \
    X(gauge4speed) X(gauge8speed) X(gauge4limits) X(gauge8limits) X(gauge4sounds) X(gauge8sounds) X(applykind)        \
    X(graphnames) X(graphwidth) X(graphpoint) X(graphengmet) X(graphminmax) X(graphitemrow) X(graphauto)              \
    X(graphunits) X(graphitems) X(graphcount) X(graphvalues) X(graphpicks) X(pagesheld)                               \
    /* editing */                                                                                                     \
    X(callmode) X(nextform) X(analogkind) X(pendingadd) X(pendingconfig) X(pendingdelete)                             \
    /* files */                                                                                                       \
    X(FileNum) X(ConfigVersion) X(cfgchanged) X(SuppressSavePrompt) X(tabnames) X(ConfigValid) X(ConfigVinMatch)      \
    X(ConfigIntWidth) X(graphreadcount) X(pagebase) X(reserved5) X(CurrentConfigFile) X(PreviousConfigFile)           \
    X(PlaybackMode) X(playstate) X(graphrec) X(cfgsource) X(logdata) X(logpidarr) X(logpidcnt) X(currec) \
    X(playfile) X(skipopendialog) X(switchdeclined) X(logginglock)                                    \
    /* layout */                                                                                                      \
    X(fontmetrics) X(digitalsize8) X(digitalfont)

namespace kxtest {

namespace {

// Goes down into arrays, which C++ cannot assign as a whole, one dimension per call. T is deduced
// from a reference, so an array arrives as an array and not as a pointer.
template <class T>
void clear(T& v) {
    if constexpr (std::is_array_v<T>) {
        // The reference matters: a copy of the element would be cleared and the global left as it
        // was.
        for (auto& e : v) clear(e);
    } else {
        v = T{};
    }
}

// The overloads of text() must all stand above describe(): its template finds functions for
// built-in types only among those declared before it, and for korvexa types it would otherwise
// look only in their own namespace. Seventeen significant digits tell any two different finite
// doubles apart, so 0.1 reads 0.10000000000000001.
QString text(double v) { return QString::number(v, 'g', 17); }
// bool also fits the integral template below; a plain function wins over a template that matches
// equally well, so this one is chosen.
QString text(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
QString text(const QString& v) { return v; }
QString text(const QStringList& v) { return v.join(QLatin1Char('|')); }
QString text(const korvexa::ItemSource& v) { return QStringLiteral("%1@%2").arg(int(v.kind)).arg(v.row); }
// An optional that holds 0 reads "0" and an unset one "none", so a value set to zero still counts
// as changed.
QString text(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("none"); }
QString text(const korvexa::TextMetrics& v) { return QString::number(v.tmHeight); }
// The map iterates in ascending key order, so equal maps give equal texts whatever order they were
// filled in: 5 to 7 and 1 to 2 read "1:2 5:7".
QString text(const std::map<uint32_t, uint64_t>& v) {
    QStringList pairs;
    for (const auto& [code, raw] : v) pairs << QStringLiteral("%1:%2").arg(code).arg(raw);
    return pairs.join(QLatin1Char(' '));
}
QString text(const korvexa::ConnectedTool& v) {
    return QStringLiteral("family %1%2").arg(v.family).arg(v.switchesFamily ? QStringLiteral(", switched by the control")
                                                                             : QString());
}
QString text(const korvexa::NoValidReplies& v) {
    QStringList items;
    for (int i : v.items) items << QString::number(i);
    return QStringLiteral("%1 polls {%2}").arg(v.polls).arg(items.join(QLatin1Char(' ')));
}
QString text(const korvexa::LogData& v) {
    QStringList cells;
    // The accessors take the column first, but the text puts the record first: value 7 in column 5
    // of record 2 reads "2,5:7". Empty cells are left out; the record count in front still shows
    // records that hold nothing.
    for (long r = 0; r < v.records(); ++r)
        for (long c = 0; c < korvexa::LogData::kColumns; ++c)
            if (!v.isEmpty(c, r)) cells << QStringLiteral("%1,%2:%3").arg(r).arg(c).arg(v(c, r));
    return QStringLiteral("%1 records {%2}").arg(v.records()).arg(cells.join(QLatin1Char(' ')));
}
// Kind and page are written even when the lock is off, so values left over in them show up as a
// difference.
QString text(const korvexa::LoggingLock& v) {
    return QStringLiteral("%1, kind %2 page %3").arg(v.on ? QStringLiteral("on") : QStringLiteral("off")).arg(v.kind).arg(v.page);
}
// For these types an exact match here beats a conversion to double or bool. The constraint keeps
// the template off class types, so a global of a new class type needs its own overload.
template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
QString text(T v) {
    // The cast lets scoped enums through, which do not convert by themselves, and makes
    // character-sized integers print as numbers.
    return QString::number(static_cast<long long>(v));
}

// name or name[i][j]... = value, for every element that is not at its start value.
template <class T>
void describe(QStringList& out, const QString& name, const T& v) {
    if constexpr (std::is_array_v<T>) {
        // extent_v gives the first dimension only; the recursive call adds the next index, so an
        // element of a two-dimensional g is named "g[1][2]".
        for (size_t i = 0; i < std::extent_v<T>; ++i) describe(out, QStringLiteral("%1[%2]").arg(name).arg(i), v[i]);
    } else {
        // Texts are compared, not values, so the types need no operator==. What an overload leaves
        // out of its text cannot be reported.
        const QString now = text(v);
        if (now != text(T{})) out << name + QStringLiteral(" = ") + now;
    }
}

}  // namespace

void resetProgramGlobals() {
    using namespace korvexa;
// The semicolon belongs in the macro because the list sets its X(...) entries side by side with
// nothing between them.
#define KX_CLEAR(g) clear(g);
    KX_PROGRAM_GLOBALS(KX_CLEAR)
#undef KX_CLEAR
}

// Lines come in list order, array elements by index, and the result is empty right after
// resetProgramGlobals().
QStringList programGlobals() {
    using namespace korvexa;
    QStringList out;
#define KX_DESCRIBE(g) describe(out, QStringLiteral(#g), g);
    KX_PROGRAM_GLOBALS(KX_DESCRIBE)
#undef KX_DESCRIBE
    return out;
}

// Needs a non-null grid. Cells without text give no line, so grids that differ only in their
// number of empty rows or columns read the same.
void appendGridTexts(QStringList& out, const QString& name, const kx::MSHFlexGrid* grid) {
    for (int r = 0; r < grid->Rows(); ++r)
        for (int c = 0; c < grid->Cols(); ++c)
            if (!grid->TextMatrix(r, c).isEmpty())
                out << QStringLiteral("%1(%2, %3) shows %4").arg(name).arg(r).arg(c).arg(grid->TextMatrix(r, c));
}

QStringList mainWindowTexts() {
    QStringList out;
    const korvexa::form1& f = korvexa::theform1();
    // Labels at any depth are found, but one without an object name is skipped, as its line could
    // not say whose text it is. A named label with no text still gives a line, unlike an empty
    // grid cell.
    for (const QLabel* l : f.findChildren<QLabel*>())
        if (!l->objectName().isEmpty()) out << l->objectName() + QStringLiteral(" shows ") + l->text();
    for (const kx::MSHFlexGrid* g : f.findChildren<kx::MSHFlexGrid*>()) appendGridTexts(out, g->objectName(), g);
    return out;
}

// Compares the lists as sets: order and repeats do not count. A global that is 1 in a and 2 in b
// appears under both names, once with each value; one at its start value in b appears under a's
// name only.
std::string stateDifferences(const QStringList& a, const QStringList& b, const char* aName, const char* bName) {
    QStringList onlyA, onlyB;
    for (const QString& s : a)
        if (!b.contains(s)) onlyA << s;
    for (const QString& s : b)
        if (!a.contains(s)) onlyB << s;
    if (onlyA.isEmpty() && onlyB.isEmpty()) return {};
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // compared text stays as it is. With chained calls it would be taken for a place to fill.
    return (QStringLiteral("%1 only:\n  %2\n%3 only:\n  %4")
                .arg(QLatin1String(aName), onlyA.join(QStringLiteral("\n  ")), QLatin1String(bName),
                     onlyB.join(QStringLiteral("\n  "))))
        .toStdString();
}

}  // namespace kxtest
