// The graph control: a property model set, read and called by dispatch
// identifier, with or without indices, that keeps what was set and logs every
// operation in order (so tests can check what the program sent), and a
// renderer that draws the graph from what was put.
//
// Identifiers with an effect on the drawing:
//   9 title, 10 subtitle, 32 X axis label (texts)
//   7 plot area colour, 8 surround colour (colour values &H00BBGGRR)
//   11 number of subsets, 12 points per subset (X axis runs 0 to 12 + 1)
//   60 points per subset at a full reset: also clears every point
//   93 the no-data value: a Y equal to it is not plotted
//   128(s, p), 129(s, p) X and Y of point p of subset s
//   131(s) subset label (legend), 132(s) subset colour
//   190(n) Y axis n built (non-zero): subset n is drawn against it
//   195 current Y axis n, which 33, 55, 56, 57, 207 and 213 address:
//       33 label, 55 scale (3 fixed, else automatic), 56/57 fixed minimum
//       and maximum as text (a limit that is not a number is automatic),
//       213 colour
//   161(0), 163(0), 164(0) the vertical marker: X position, style, colour
//   257(1) number of subsets in use (kept)
// An index of -1 on 131, 132, 134 and 190 stands for every subset. The
// method 112 and the other identifiers (3, 14 to 17, 19, 42, 48, 58, 59, 108,
// 109, 110, 134, 143, 203, 207, 209) are accepted and kept; point data
// survives every rebuild and is cleared only by 60.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace kx {

// Identifiers start-up and the tab switch use.
enum : int {
    DISPID_PESGOA_Title = 9,
    DISPID_PESGOA_14 = 14,
    DISPID_PESGOA_17 = 17,
    DISPID_PESGOA_203 = 203,
    DISPID_PESGOA_209 = 209,
};

// The identifiers the drawing reads.
enum : int {
    DISPID_PESGOA_GraphBackColor = 7,
    DISPID_PESGOA_DeskColor = 8,
    DISPID_PESGOA_SubTitle = 10,
    DISPID_PESGOA_Subsets = 11,
    DISPID_PESGOA_Points = 12,
    DISPID_PESGOA_XAxisLabel = 32,
    DISPID_PESGOA_YAxisLabel = 33,
    DISPID_PESGOA_YScale = 55,
    DISPID_PESGOA_YMin = 56,
    DISPID_PESGOA_YMax = 57,
    DISPID_PESGOA_ResetPoints = 60,
    DISPID_PESGOA_NoDataValue = 93,
    DISPID_PESGOA_Rebuild = 112,
    DISPID_PESGOA_XData = 128,
    DISPID_PESGOA_YData = 129,
    DISPID_PESGOA_SubsetLabel = 131,
    DISPID_PESGOA_SubsetColor = 132,
    DISPID_PESGOA_SubsetStyle = 134,
    DISPID_PESGOA_MarkerX = 161,
    DISPID_PESGOA_MarkerStyle = 163,
    DISPID_PESGOA_MarkerColor = 164,
    DISPID_PESGOA_AxisBuilt = 190,
    DISPID_PESGOA_WorkingAxis = 195,
    DISPID_PESGOA_YAxisColor = 213,
    DISPID_PESGOA_SubsetsInUse = 257,
};

// A colour value as the program puts it (&H00BBGGRR); system colours (high
// bit set) and values that are not numbers give nothing.
std::optional<QColor> colorFromValue(const QVariant& value);

struct PesgoaOp {
    enum Kind { Set, Call } kind;
    int dispid;
    QVariantList indices;  // Set: the indices; Call: the arguments
    QVariant value;        // Set: the value
};

// One of the four Y axes, with its subset (curve) of the same number.
struct PesgoaAxis {
    bool built = false;             // 190(n)
    QString label;                  // 33
    int scale = 0;                  // 55: 3 fixed, else automatic
    QString fixedMin, fixedMax;     // 56, 57
    std::optional<QColor> colour;   // 213
    QString subsetLabel;            // 131(n)
    std::optional<QColor> subsetColour;  // 132(n)
    std::vector<double> x, y;       // 128(n, p), 129(n, p); NaN where not put
};

struct PesgoaMarker {
    std::optional<double> x;        // 161(0)
    int style = 0;                  // 163(0)
    std::optional<QColor> colour;   // 164(0)
};

class PesgoaModel {
public:
    static constexpr int kAxes = 4;
    // Highest point index kept for drawing.
    static constexpr int kMaxPointIndex = 100000;
    // The log keeps at most this many operations, dropping the oldest half
    // when full, so a graph fed for hours does not grow without bound.
    static constexpr std::size_t kLogLimit = 200000;

    // Plain and indexed property put.
    void setProperty(int dispid, const QVariant& value);
    void setProperty(int dispid, const QVariantList& indices, const QVariant& value);
    // The value last put (QVariant() when never set). With one index, a put
    // with index -1 answers for every index put no later.
    QVariant property(int dispid) const;
    QVariant property(int dispid, const QVariantList& indices) const;
    bool hasProperty(int dispid, const QVariantList& indices = {}) const;
    // Method call by identifier (recorded; no effect on the drawing).
    QVariant call(int dispid, const QVariantList& args = {});

    // Every put and call, in order.
    const std::vector<PesgoaOp>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // Forgets every property value and drawing state (the log stays).
    void clearProperties();

    // A subset whose latest value is not current (its source stopped
    // answering): its axis, legend entry and curve are drawn greyed. Not a
    // property of the control: it is neither logged nor cleared by a rebuild,
    // only by emptying the points (60) or forgetting the properties. Subsets
    // outside 0-3 are ignored.
    void setSubsetCurrent(int n, bool current);
    bool subsetCurrent(int n) const;

    // What the renderer draws.
    const PesgoaAxis& axis(int n) const { return axes_.at(static_cast<std::size_t>(n)); }
    int pointCount() const { return points_; }
    const PesgoaMarker& marker() const { return marker_; }
    double noDataValue() const { return noData_; }
    QString title() const { return text(DISPID_PESGOA_Title); }
    QString subtitle() const { return text(DISPID_PESGOA_SubTitle); }
    QString xAxisLabel() const { return text(DISPID_PESGOA_XAxisLabel); }
    QColor plotColour() const;
    QColor surroundColour() const;

private:
    static QString key(const QVariantList& indices);
    QString text(int dispid) const { return property(dispid).toString(); }
    void apply(int dispid, const QVariantList& indices, const QVariant& value);
    void record(PesgoaOp op);
    std::map<std::pair<int, QString>, QVariant> values_;
    std::vector<PesgoaOp> log_;
    std::array<PesgoaAxis, kAxes> axes_;
    std::array<bool, kAxes> notCurrent_{};
    int workingAxis_ = 0;
    int points_ = 0;
    double noData_ = -9999;
    PesgoaMarker marker_;
};

// Where the renderer puts things, for a widget rectangle.
struct PesgoaLayout {
    QRectF plot;                          // the plot area
    double xMin = 0, xMax = 1;
    std::array<double, PesgoaModel::kAxes> yMin{}, yMax{};
    // Pixel position of (x, y) on Y axis n.
    QPointF map(int n, double x, double y) const;
};

// The scale range of Y axis n: fixed limits when the axis is fixed and its
// limits are numbers in order, else from the subset's points.
std::pair<double, double> pesgoaYRange(const PesgoaModel& model, int n);
PesgoaLayout layoutPesgoa(const QPainter& painter, const QRectF& rect, const PesgoaModel& model);
// Draws the graph: surround, black plot area with grid, title, one Y scale
// per axis built, X axis, curves, marker and legend.
void paintPesgoa(QPainter& painter, const QRectF& rect, const PesgoaModel& model);

class Pesgoa : public QWidget {
    Q_OBJECT
public:
    explicit Pesgoa(QWidget* parent = nullptr);

    PesgoaModel& model() { return model_; }
    const PesgoaModel& model() const { return model_; }

    // QObject's own named properties stay reachable.
    using QObject::property;
    using QObject::setProperty;
    void setProperty(int dispid, const QVariant& value);
    void setProperty(int dispid, const QVariantList& indices, const QVariant& value);
    QVariant property(int dispid) const { return model_.property(dispid); }
    QVariant property(int dispid, const QVariantList& indices) const {
        return model_.property(dispid, indices);
    }
    QVariant call(int dispid, const QVariantList& args = {});
    void setSubsetCurrent(int n, bool current);
    bool subsetCurrent(int n) const { return model_.subsetCurrent(n); }

    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PesgoaModel model_;
};

}  // namespace kx
