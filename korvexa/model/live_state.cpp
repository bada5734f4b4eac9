/*
 * Defines the state the live loops share, with its start values: no halt set, no reading kept, no
 * MIL answer yet.
 */
#include "korvexa/model/live_state.h"

namespace korvexa {

bool haltflag = false;
bool updating = false;
int cyclecnt = 0;
bool retryok = false;
int32_t milstate = 0;
MilReading milReading = MilReading::None;
bool LOGcount = false;
std::map<uint32_t, uint64_t> lastRawSent;
NoValidReplies noValidReplies;

QString gauge4last[21][3];
QString gauge8last[41][3];
QString tablelast[5][27][3];

QString lastsoundfile;

}  // namespace korvexa
