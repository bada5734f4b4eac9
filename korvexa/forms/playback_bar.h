// View of the main window's playback and record bar: its seven buttons
// (0 beginning, 1 end, 2 play, 3 step back, 4 step forward, 5 stop, 6 record).
#pragma once

class QPushButton;

namespace korvexa {

class form1;

class PlaybackBar {
public:
    enum Button : int { Begin = 0, End = 1, Play = 2, StepBack = 3, StepForward = 4, Stop = 5, Record = 6 };
    static constexpr int kButtons = 7;

    explicit PlaybackBar(form1& f) : f_(&f) {}

    // Button 0-6; nullptr out of range.
    QPushButton* button(int i) const;
    // Enables or disables buttons first to last (clamped to 0-6). The record
    // button is enabled only while the record command works; Log > Start/Stop
    // follows whether it works (updateStartStop).
    void setEnabled(int first, int last, bool on) const;
    void setEnabled(int i, bool on) const { setEnabled(i, i, on); }

    // Log > Start/Stop enabled exactly while the record command works.
    void updateStartStop() const;
    // The record button and Log > Start/Stop as the record command works
    // now: off where it no longer does (a page whose items went), the
    // button's own state kept where it does.
    void recheckRecord() const;

    // Whether the record command (Space, Log > Start/Stop, the record button)
    // does anything now: while a recording is started or runs, or with a
    // vehicle connected on the Table, Gauges or Graphs tab whose page on show
    // holds an item for its live loop to read.
    static bool recordCommandWorks(const form1& f);

private:
    form1* f_;
};

}  // namespace korvexa
