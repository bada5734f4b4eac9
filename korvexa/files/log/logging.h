// Starting and stopping a recording. The Space command of the main window's
// key handler (also reached from Log > Start/Stop, the record and stop
// buttons and the disconnect) writes the log header and leaves a start or
// stop request that the running live loop carries out at the end of its pass;
// the start locks the window to the page on show until the stop.
#pragma once

#include <cstdint>

namespace korvexa {

class form1;

// The Space row of the key handler (shell/logging_lock.cpp). KeyCode is set to
// 0 unless a start is dropped for want of a log file and a live pass.
void startStopKey(form1& f, int16_t& KeyCode);

// The logging lock: the window red, the other main tabs and pages of the kind
// on show, the file, page, options and help menus, the item popups and the
// pages' buttons disabled. The release enables again exactly the tabs and the
// gauge-count box that the lock disabled, whatever tab is on show.
void applyLoggingLock(form1& f);
void releaseLoggingLock(form1& f);
bool loggingLockOn();

// The header of the log being recorded (files/log/recording.cpp), written
// once per log. False when it could not be written: the error message with
// "5 - " has been shown and the log closed.
bool writeLogHeader(form1& f);

// A stop request still pending while recording (the pass that carries it out
// has not ended): carried out now, the log ended cleanly.
void finishPendingStop(form1& f);

}  // namespace korvexa
