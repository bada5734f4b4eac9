// Building the graph of a graph page on its graph control and feeding it
// points. Everything is read from the page model (graphnames, graphunits,
// graphauto, graphminmax, graphitems, graphitemrow, graphengmet, graphwidth):
// the Graph Configure dialog writes the model, these routines only read it.
//
// A page's axes that hold an item (a non-empty graphnames entry) are its
// curves, numbered 0 to 3 in axis order without gaps; curve n is drawn
// against Y axis n in the colour of n (green, blue, red, magenta) and
// labelled "name (unit)".
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace kx {
class Pesgoa;
}

namespace korvexa {

class form1;

// Colour values (&H00BBGGRR) of curves 0 to 3 and of the sweep marker.
constexpr int32_t kCurveColours[4] = {0x0000FF00, 0x00FF0000, 0x000000FF, 0x00FF00FF};
constexpr int32_t kMarkerColour = 0x00FFFF00;

// Values as the control takes them.
inline QVariant vI2(int v) { return QVariant::fromValue<qint16>(qint16(v)); }
inline QVariant vI4(int v) { return QVariant::fromValue<qint32>(qint32(v)); }
inline QVariant vR4(double v) { return QVariant::fromValue<float>(float(v)); }

// "name (unit)" of graph slot s.
QString axisLabel(int s);
// A stored limit as the text the control and the dialog show ("" for -9999),
// with "." as decimal separator.
QString limitText(double v);

// One point of a curve: X and Y together, never past the control's points
// (graphwidth - 1 of them, indices 0 to graphwidth - 2).
void plotPoint(kx::Pesgoa* g, int curve, int point, double x, double y);

// The settings every build of a graph starts from: the x axis of graphwidth
// points, every curve's points and labels cleared, the closing switches off.
void resetForBuild(kx::Pesgoa* g);

// The set-up of page p's graph (curves, Y axes and their scales, title,
// closing settings); subs is the page's item count, corrected in place.
void newgraph(int p, double& subs);
// The curves' counts, title, labels and colours, and without a vehicle the
// whole curves from the open log.
void CreateGraph(int p, double subs, const int whatsub[4]);
// Rebuilds the graph of the page on show when its item count is not 0.
void getCase();

// The rebuild before every point (live or playback) of page p, with the point
// feed in its middle; subs is the page's item count, corrected in place.
void makegraph(int p, double& subs);
// The next point of page x and the marker.
void CreateGraph2(int x, double& subsets);

// The live loops' share of a live point of a graph page: one pass over the
// page's axes (poll, record, plot) and the activity blink. The live loops
// install both when the main window is built.
struct LiveGraphPoint {
    std::function<void(form1& f, int page)> pass;
    std::function<void()> blink;
};
LiveGraphPoint& liveGraphPoint();

// Playback: the current record as the next point of the page on show.
void getplayback(double subs);
// Playback: refill point j of curve i with record k on every page showing
// something (page x first), each with the item of its axis drawn as curve i.
void playgraphpoint(int x, int i, int j, long k);

// Navigation state of playback the point feed reads: set by the playback
// commands before they feed a record (see graph_playback.h).
struct GraphPlaybackState {
    bool jumpend = false;   // after a jump to the last record
    bool stepback = false;  // after a step back
    double rnum = 0;        // the jump's last digit of the record count + 1
};
GraphPlaybackState& graphPlayback();

}  // namespace korvexa
