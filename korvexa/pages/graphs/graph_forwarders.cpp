// The graph pages' entry points that the main tabs and the graph loop reach.
// Building a graph and adding its points come with the graph pages; until
// then they do nothing, so no graph loop is started and a graph loop started
// by another handler adds no point.
#include "korvexa/pages/graphs/form5.h"
#include "korvexa/shell/form1.h"

namespace korvexa {

void Form5::OK_Click() {}

Form5& theForm5() { return kx::formInstance<Form5>(); }

void form1::setgraph() {}

}  // namespace korvexa
