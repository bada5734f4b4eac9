// The playback clock's way into the graph pages: one call per record shown.
#pragma once

namespace korvexa {

// How playback arrived at the record it feeds.
enum class GraphFeed {
    Step,      // a tick of the clock or a step forward
    StepBack,  // a step back: the record is drawn again at the sweep position
    JumpEnd,   // a jump to the last record: every curve's last points refilled
};

// Feeds playback record currec - 1 into the graph page on show, when the
// Graph Configure dialog has an axis enabled (axis 0 for a jump to the end).
// For a jump, rnum is the last decimal digit of the record count plus one
// (0 for a log of 1000 records or fewer) and graphrec the last record.
void feedGraphPlaybackRecord(GraphFeed how = GraphFeed::Step, double rnum = 0);

}  // namespace korvexa
