// State shared by the live loops and every handler that stops or restarts them.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <set>

namespace korvexa {

// Set, every live loop leaves at its next check; clear, they run.
extern bool haltflag;
// True once a live loop has updated an item in the current pass; cleared at the
// end of every pass and by every tab switch.
extern bool updating;
// Pass counter of the gauge passes and the table loop, 0 to 9: slow items are
// read when it is 4, medium ones when it is 4 or 9.
extern int cyclecnt;
// Set when one of the two retries of a failed poll succeeded.
extern bool retryok;
// The car's last answer to CheckMIL (128 lamp on, 0 off).
extern int32_t milstate;
// What the MIL indicator rests on: nothing until the car has said whether its
// lamp is on, when the last MIL poll got no answer or could not ask, and for
// another car; its answer (milstate) while that is current; the answer kept,
// not current, once the car is gone.
enum class MilReading { None, Current, Stale };
extern MilReading milReading;
// Log-entry gate of the passes while logging: set when an item is reached,
// cleared after the last slot of a four-gauge page; the table loop starts its
// pass again when it finds it clear.
extern bool LOGcount;

// The last raw value the car sent for each item code in this connection, as a
// whole number, whether a recording was running or not. A logged pass gives it
// to an item that got no reading (0 for an item never read). Forgotten when a
// connect starts.
extern std::map<uint32_t, uint64_t> lastRawSent;

// The polls of the live passes since the last valid reply of any item: how
// many, and which items they asked (each as its kind, page and position). A
// car whose replies are all invalid for as long as a silent one takes to be
// declared lost is lost too. Forgotten with every valid reply, every lost
// communication declared by the passes and every connect. `wholePass`: the
// pass under way has had no valid reply since it began (the lamp check at
// its end then closes a round of its items).
struct NoValidReplies {
    int polls = 0;
    std::set<int> items;
    bool wholePass = false;
    bool operator==(const NoValidReplies&) const = default;
};
extern NoValidReplies noValidReplies;

// Last live reading per four-gauge slot, eight-gauge slot and table page row:
// [0] unit text, [1] value text, [2] raw text.
extern QString gauge4last[21][3];
extern QString gauge8last[41][3];
extern QString tablelast[5][27][3];

// The .wav file chosen last with a Browse button of the Configure Item dialog
// in this run; an alarm whose own sound file is not found plays it.
extern QString lastsoundfile;

}  // namespace korvexa
