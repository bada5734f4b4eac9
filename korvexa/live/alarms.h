// Alarm checks of the live readings, the alarm sound and the activity blink.
#pragma once

#include <QString>

namespace korvexa {

class ItemRef;

// The file an alarm sound entry plays: the entry as stored when it names a
// regular file by an absolute path, else a file of its name beside the
// configuration file, else in the program folder; else the sound file chosen
// last in this run. Empty when none of them is a regular file.
QString alarmSoundFile(const QString& entry);

// The alarm checks of one reading of an item (a table row or a gauge slot).
// A side is armed when the item's own limit for it is a number; the upper
// alarm sounds when the value is greater than its limit, the lower when it is
// less, both compared as doubles. Each alarm plays the item's own sound for
// that side (PlayWav). A value that is no number sounds nothing.
void checkAlarms(const ItemRef& item, const QString& value);

// The activity blink: swaps the two connected pictures.
void blinkconnected();

}  // namespace korvexa
