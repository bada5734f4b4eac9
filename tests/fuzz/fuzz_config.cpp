// The configuration header and body readers, under each kind of source name: a
// configuration file (""), a log named *.kxl (no supported-parameter record)
// and a log named otherwise. A section read whole goes round once more: applied
// to the page model, captured again, written as "Version 1.11" and read back,
// it must give the same fields.
#include <QStringList>

#include "korvexa/files/config/config_format.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"
#include "tests/fuzz/fuzz_check.h"

using namespace korvexa;

namespace {

// Every element of a page-model array to its empty value.
void erase(double& v) { v = 0; }
void erase(QString& v) { v.clear(); }
template <class T, std::size_t N>
void erase(T (&a)[N]) {
    for (T& e : a) erase(e);
}

void erasePageModel() {
    erase(tableitems); erase(tablecells); erase(tablelast); erase(tableengmet); erase(tablelimits);
    erase(tablesounds); erase(tablerowused); erase(griditemrow); erase(tablespeed);
    erase(gauge4items); erase(gauge8items); erase(gauge4cells); erase(gauge8cells); erase(gauge4last);
    erase(gauge4limits); erase(gauge8limits); erase(gauge4sounds); erase(gauge8sounds);
    erase(gauge4engmet); erase(gauge8engmet); erase(gauge4type); erase(gauge8type);
    erase(gauge4savetype); erase(gauge8savetype); erase(gauge4itemrow); erase(gauge8itemrow);
    erase(gauge4speed); erase(gauge8speed); erase(GaugesPerPage); erase(reserved5);
    erase(graphitems); erase(graphnames); erase(graphminmax); erase(graphauto); erase(graphunits);
    erase(tabnames); erase(supportedarr);
}

template <class T, std::size_t N>
bool same(const T (&a)[N], const T (&b)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// The fields both images hold (the speeds and record 52 only when a holds them).
bool sameFields(const ConfigImage& a, const ConfigImage& b) {
    bool ok = same(a.graphauto, b.graphauto) && same(a.reserved5, b.reserved5) &&
              same(a.GaugesPerPage, b.GaugesPerPage) && same(a.gauge4itemrow, b.gauge4itemrow) &&
              same(a.gauge8itemrow, b.gauge8itemrow) && same(a.griditemrow, b.griditemrow) &&
              same(a.tablerowused, b.tablerowused) && same(a.graphminmax, b.graphminmax) &&
              same(a.gauge4savetype, b.gauge4savetype) && same(a.gauge8savetype, b.gauge8savetype) &&
              same(a.gauge4engmet, b.gauge4engmet) && same(a.gauge8engmet, b.gauge8engmet) &&
              same(a.tableengmet, b.tableengmet) && same(a.gauge4type, b.gauge4type) &&
              same(a.gauge8type, b.gauge8type) && same(a.gauge4cells, b.gauge4cells) &&
              same(a.gauge8cells, b.gauge8cells) && same(a.tablecells, b.tablecells) &&
              same(a.graphitems, b.graphitems) && same(a.graphunits, b.graphunits) &&
              same(a.tabnames, b.tabnames) && same(a.gauge4limits, b.gauge4limits) &&
              same(a.gauge8limits, b.gauge8limits) && same(a.gauge4sounds, b.gauge4sounds) &&
              same(a.gauge8sounds, b.gauge8sounds) && same(a.tablelimits, b.tablelimits) &&
              same(a.tablesounds, b.tablesounds) && same(a.gauge4items, b.gauge4items) &&
              same(a.gauge8items, b.gauge8items) && same(a.gauge4last, b.gauge4last) &&
              same(a.tableitems, b.tableitems) && same(a.tablelast, b.tablelast);
    if (a.hasSpeeds)
        ok = ok && same(a.gauge4speed, b.gauge4speed) && same(a.gauge8speed, b.gauge8speed) &&
             same(a.tablespeed, b.tablespeed);
    if (a.hasSupported) ok = ok && same(a.supportedarr, b.supportedarr);
    return ok;
}

void roundTrip(const ConfigRead& r) {
    // Through the page model: an item the control cannot convert keeps its code.
    erasePageModel();
    applyConfigBody(r.image, [](int32_t, int32_t, int32_t) { return std::optional<ParameterRecord>(); });
    const ConfigImage captured = captureConfig();
    KX_FUZZ_CHECK(sameFields(r.image, captured));

    // Written as the writer writes it and read back.
    const QStringList modules = r.header.hasModuleInfo ? QStringList{r.header.moduleInfo} : QStringList{};
    const bool withSupported = r.image.hasSupported;
    const QByteArray again = encodeConfigSection(captured, r.header.vin, modules, withSupported);
    const ConfigRead back = parseConfigSection(again, withSupported ? QString() : QStringLiteral("again.kxl"));
    KX_FUZZ_CHECK(back.ok);
    KX_FUZZ_CHECK(back.end == again.size());
    KX_FUZZ_CHECK(back.header.version == kConfigVersion);
    KX_FUZZ_CHECK(back.header.vin == vinLineText(r.header.vin));
    KX_FUZZ_CHECK(!r.header.hasModuleInfo || back.header.moduleInfo == r.header.moduleInfo);
    KX_FUZZ_CHECK(sameFields(r.image, back.image));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ConfigHeader header = parseConfigHeader(bytes);
    KX_FUZZ_CHECK(header.end >= 0 && header.end <= bytes.size());
    for (const QString& source : {QString(), QStringLiteral("/logs/Trip.KXL"), QStringLiteral("/logs/trip.log")}) {
        const ConfigRead r = parseConfigSection(bytes, source);
        KX_FUZZ_CHECK(r.end >= 0 && r.end <= bytes.size());
        if (!r.ok) continue;
        KX_FUZZ_CHECK(r.header.accepted && r.header.complete);
        roundTrip(r);
    }
    return 0;
}
