// Showing a freshly loaded page model on every page: page names, gauge pages,
// table pages. These are the least the loader needs of the page displays;
// the graph pages' Configure transfer and preparation come with their own
// subsystem and are not called yet.
#pragma once

namespace korvexa::loadredraw {

// Tab and Page > Select captions from tabnames.
void pageNames();
// Shows gauge slots first to last (4-gauge layout) from the stored items.
void display4gauge(int first, int last);
// Shows gauge page p (8-gauge layout) from the stored items.
void display8gauge(int p);
// Every gauge page in its stored layout, its gauge-count box and the gauge
// item list's layout set from the stored count.
void gaugePages();
// The table pages' redisplay, pages 1 to 5 in order.
void redrawTables();
// Every page, in the loader's order.
void redrawAll();

}  // namespace korvexa::loadredraw
