// The Page menu's Add Item, Delete Item and Configure Item on the gauge and
// graph pages, as the menu commands and the Insert and Delete keys reach them.
#pragma once

namespace korvexa {

class form1;

enum class PageCommand { Add, Configure, Delete };

// The gauge tab: the slot chooser of the page's layout ("4 Gauge Options" or
// "8 Gauge Options") prepared for the command, replacing a request still
// pending, and shown; the slot the user picks then gets the command.
void gaugeChooserCommand(form1& f, PageCommand command);
// The graph tab: the Graph Configure dialog for the graph page on show.
void graphConfigureCommand(form1& f, PageCommand command);

}  // namespace korvexa
