// The graph pages' routines that other subsystems call: the Graph Configure
// transfer after a configuration or a log has been loaded.
#pragma once

namespace korvexa {

// After a load: every page's item count from its axes, each stored item's
// name into its row of the Graph Configure dialog (Enable ticked, Select Item
// enabled), and the graph of the page on show rebuilt.
void displaygraphs();

}  // namespace korvexa
