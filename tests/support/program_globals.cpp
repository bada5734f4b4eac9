// Every global of the program back to its start value. The program's globals
// all start value-initialised (0, False, "", empty), as in the original's one
// block of globals, so each goes back to T{}; a global added to one of the
// state headers belongs in this list too.
#include <type_traits>

#include "korvexa/catalogue/catalogue_model.h"
#include "korvexa/connection/connection_state.h"
#include "korvexa/editing/editing_state.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/files/log/log_state.h"
#include "korvexa/layout/layout.h"
#include "korvexa/live/live_state.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/graphs/graphs_model.h"
#include "korvexa/pages/tables/tables_model.h"
#include "korvexa/shell/shell_state.h"
#include "tests/support/program_fixture.h"

namespace kxtest {

namespace {

template <class T>
void clear(T& v) {
    if constexpr (std::is_array_v<T>) {
        for (auto& e : v) clear(e);
    } else {
        v = T{};
    }
}

template <class... T>
void clearAll(T&... v) {
    (clear(v), ...);
}

}  // namespace

void resetProgramGlobals() {
    using namespace korvexa;
    // shell
    clearAll(pageselect, skipsplash, aboutmode, tabmousedown, lastLOGfile, appHelpFile);
    // connection
    clearAll(comportmask, dtcaction, lastCFGfile, lastVIN, supportedarr, pidcnt, moduleData, connectedonce, globVIN,
             dtcclassarr, ffdataarr);
    // live
    clearAll(haltflag, updating, cyclecnt, retryok, milstate, LOGcount, gauge4last, gauge8last, tablelast,
             lastsoundfile);
    // catalogue
    clearAll(itemlistarr, itemlistsource);
    // pages
    clearAll(tableitems, tablecells, tableengmet, tablerowused, tableitemrow, tablerows, gridrows, tablerow,
             SelectedGrid, listtarget, tablespeed, tablelimits, tablesounds, griditemrow);
    clearAll(GaugesPerPage, gauge4items, gauge4type, gauge4itemrow, gauge4engmet, gauge8type, gauge8itemrow,
             gauge8engmet, gauge4savetype, gauge8savetype, digitalsize, gauge8items, gauge4cells, gauge8cells,
             gauge4speed, gauge8speed, gauge4limits, gauge8limits, gauge4sounds, gauge8sounds, applykind);
    clearAll(graphnames, graphwidth, graphpoint, graphengmet, graphminmax, graphitemrow, graphauto, graphunits,
             graphitems, graphcount, graphvalues, graphpicks);
    // editing
    clearAll(callmode, nextform, analogkind, pendingadd, pendingconfig, pendingdelete);
    // files
    clearAll(FileNum, ConfigVersion, cfgchanged, SuppressSavePrompt, tabnames, ConfigValid, ConfigVinMatch,
             ConfigIntWidth, graphreadcount, pagebase, reserved5, CurrentConfigFile, PreviousConfigFile);
    clearAll(PlaybackMode, playstate, graphrec, cfgsource, logdata, logpidarr, logpidcnt, currec, playfile,
             skipopendialog, switchdeclined);
    // layout
    clearAll(fontmetrics, digitalsize8, digitalfont);
}

}  // namespace kxtest
