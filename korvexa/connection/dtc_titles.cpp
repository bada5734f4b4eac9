/*
 * Builds and runs title lookups for one trouble code, from one narrowed query up to a series of
 * them. A chain picks the order of queries; each one replaces the data control's record source,
 * refreshes it and counts the rows. The chain stops at the first query with rows, and the control
 * keeps that last result for the caller to read.
 */
#include "korvexa/connection/dtc_titles.h"

#include <QFileInfo>

#include "platform/runtime/folders.h"

namespace korvexa {

namespace {

// The match columns in the order the VIN queries use them, with the VIN
// position each is compared with.
struct MatchColumn {
    const char* column;
    int vinPosition;
};
// The order matters: a VIN query takes the first entries of this table, so moving one changes what
// the shorter queries match on.
constexpr MatchColumn kMatchColumns[6] = {
    {"Manufacturer Code", 2}, {"Engine Code", 8}, {"Body Code", 4},
    {"Division Code", 3},     {"Year Code", 10},  {"Series", 5},
};

// The character at a VIN position (1-based), empty when the VIN is shorter.
QString vinChar(const QString& vin, int position) { return vin.mid(position - 1, 1); }

}  // namespace

// Only sets the query; nothing runs until Refresh. Vin3, for example, adds Manufacturer, Engine
// and Body Code and binds the code text, then VIN characters 2, 8 and 4.
void setTitleQuery(kx::DataControl& data, TitleQuery query, const QString& code, const QString& vin) {
    QString sql = QStringLiteral("SELECT DISTINCT Title FROM KorvexaDTCs WHERE [DTC] = ?");
    QVariantList params{code};
    int columns = 0;
    switch (query) {
        case TitleQuery::Plain: break;
        case TitleQuery::ManufacturerF: sql += QStringLiteral(" AND [Manufacturer Code] = 'F'"); break;
        case TitleQuery::ManufacturerC: sql += QStringLiteral(" AND [Manufacturer Code] = 'C'"); break;
        case TitleQuery::Vin6: columns = 6; break;
        case TitleQuery::Vin5: columns = 5; break;
        case TitleQuery::Vin4: columns = 4; break;
        case TitleQuery::Vin3: columns = 3; break;
        case TitleQuery::Vin2: columns = 2; break;
    }
    // Placeholder and value are added in the same pass, because values are bound by position.
    for (int i = 0; i < columns; ++i) {
        sql += QStringLiteral(" AND [%1] = ?").arg(QLatin1String(kMatchColumns[i].column));
        // A VIN too short for the position binds an empty text; the condition is not dropped.
        params << vinChar(vin, kMatchColumns[i].vinPosition);
    }
    data.setRecordSource(sql, params);
}

namespace {

bool runQuery(kx::DataControl& data, TitleQuery q, const QString& code, const QString& vin) {
    setTitleQuery(data, q, code, vin);
    data.Refresh();
    return data.recordset().RecordCount() > 0;
}

// Goes from the narrowest match to the widest, so a title specific to the vehicle wins over a
// general one.
bool runVinChain(kx::DataControl& data, const QString& code, const QString& vin) {
    for (TitleQuery q : {TitleQuery::Vin6, TitleQuery::Vin5, TitleQuery::Vin4, TitleQuery::Vin3})
        if (runQuery(data, q, code, vin)) return true;
    // After VIN 2 the search ends whatever it found.
    return runQuery(data, TitleQuery::Vin2, code, vin);
}

}  // namespace

bool runTitleChain(kx::DataControl& data, TitleChain chain, const QString& code, const QString& vin) {
    switch (chain) {
        case TitleChain::Plain: return runQuery(data, TitleQuery::Plain, code, vin);
        case TitleChain::ManufacturerF: return runQuery(data, TitleQuery::ManufacturerF, code, vin);
        case TitleChain::Vin: return runVinChain(data, code, vin);
        // Runs at most seven queries: two here and five in the VIN chain.
        case TitleChain::ManufacturerC:
            if (runQuery(data, TitleQuery::ManufacturerC, code, vin)) return true;
            if (runQuery(data, TitleQuery::Plain, code, vin)) return true;
            return runVinChain(data, code, vin);
    }
    // Reached only with a value outside the enumeration.
    return false;
}

QString dtcDatabasePath() { return kx::programFile(QStringLiteral("Main.dtc")); }

// A folder of that name does not count as the database.
bool dtcDatabaseExists() { return QFileInfo(dtcDatabasePath()).isFile(); }

}  // namespace korvexa
