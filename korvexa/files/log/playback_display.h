// The pages redrawn from the current playback record: the five table pages
// and the gauge slots of both layouts, each logged raw value turned into its
// value text by the control's scale-only decoding, with the items' alarms.
#pragma once

#include <QString>

#include <functional>

namespace korvexa {

// The trap of the playback routines: a run-time error stops the playback
// clock before its message shows, so that no tick runs into a message box
// still open; then the routine ends.
bool trapStoppingClock(const QString& code, const std::function<void()>& body);

// All five table pages, shown or not. Alarms sound only in the playback
// clock's context (callmode).
void playtables();
// One table page (0-4).
void playtable(int page);
// The alarm check of a table row in playback, against the row's own page's
// limits: the upper alarm at a value of the limit or more, the lower one
// below its limit; each side only when its limit is a number.
void update2(int page, int row, const QString& value);

// The four-gauge slots of every page (readouts and alarms only while the
// gauge page on show has four gauges), and the record number on the bar.
void play4gauges();
// The eight-gauge slots of every page.
void play8gauges();
// One slot of layout 4 or 8; for layout 8 the log column of its item. True
// when a value could not be put into a visible dial: the playback clock has
// been stopped and the message shown (once per record).
bool playgaugeslot(int layout, int slot, int column = -1);

// The one redraw after a change of an item's settings in playback: the table
// pages (Table tab) or the gauge layout on show (Gauges tab).
void playbackRedrawAfterConfigure();

}  // namespace korvexa
