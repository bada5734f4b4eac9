// The analog gauge: needle value (77), dial caption (-518), display settings
// (26, 27, 83 and any other number the layout sets), the default-member copy
// (0) and the mouse event. Four dial presets. The model is plain; the widget
// draws the dial from it with paintAGauge.
#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <map>

class QFontMetricsF;
class QPainter;

namespace kx {

enum : int {
    DISPID_AGAUGE_Default = 0,
    DISPID_AGAUGE_DisplaySetting26 = 26,
    DISPID_AGAUGE_DisplaySetting27 = 27,
    DISPID_AGAUGE_Value = 77,
    DISPID_AGAUGE_DisplaySetting83 = 83,
    DISPID_AGAUGE_Caption = -518,
};

enum class GaugeDial {
    Tachometer,    // "RPM X 1000", 0 to 10
    Speedometer,   // "Vehicle Speed", 0 to 100
    Temperature,   // "Temperature" ("Temp" on the small gauges), 0 to 320
    MultiPurpose,  // "Multi Purpose", 0 to 40
};

class AGaugeModel {
public:
    // Sets caption and range of a dial preset (small: the 8-gauge variant).
    void applyDial(GaugeDial dial, bool small = false);
    GaugeDial dial() const { return dial_; }

    double Value() const { return value_; }
    // A Double, or a text: numeric text counts as its number; a text that is
    // not a number leaves the needle where it is.
    void setValue(const QVariant& value);
    // Whether a value has been put since the gauge was made or emptied: the
    // needle shows only then.
    bool HasValue() const { return hasValue_; }
    void clearValue() { hasValue_ = false; }
    // A value that is not current (its source stopped answering) is drawn
    // greyed; current until told otherwise.
    bool Current() const { return current_; }
    void setCurrent(bool current) { current_ = current; }
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    double Min() const { return min_; }
    double Max() const { return max_; }
    void setRange(double min, double max) { min_ = min; max_ = max; }

    // Display settings by number (26, 27, 83, ...); 0 when never set.
    int displaySetting(int dispid) const;
    void setDisplaySetting(int dispid, int value);

    // Default member put with another gauge: shows the source's value (or,
    // like it, none).
    void copyFrom(const AGaugeModel& source) {
        value_ = source.value_;
        hasValue_ = source.hasValue_;
    }

    // Property access by dispatch identifier: 77, -518, 26, 27, 83 (and any
    // other number as a display setting).
    QVariant property(int dispid) const;
    void setProperty(int dispid, const QVariant& value);

private:
    GaugeDial dial_ = GaugeDial::MultiPurpose;
    double value_ = 0;
    bool hasValue_ = false;
    bool current_ = true;
    QString caption_ = QStringLiteral("Multi Purpose");
    double min_ = 0;
    double max_ = 40;
    std::map<int, int> settings_;
};

// The needle's direction for the model's value, in degrees counter-clockwise
// from three o'clock: 225 at Min, -45 at Max (a 270 degree sweep); values
// outside the range rest on the end stops.
double needleAngle(const AGaugeModel& model);

// The caption broken into lines at its blanks only, each line as full as
// the width allows: a unit such as "(km/h)" is never split, and a word wider
// than the width stands on a line of its own.
QString captionLines(const QString& caption, const QFontMetricsF& metrics, double width);

// Draws the dial into rect: face, scale with numbered marks, caption, and the
// needle when the gauge holds a value (grey when that value is not current).
// Display setting 83, when set, is the caption's point size; 26 and 27 are
// kept but change nothing in the drawing.
void paintAGauge(QPainter& painter, const QRectF& rect, const AGaugeModel& model);

class AGauge : public QWidget {
    Q_OBJECT
public:
    explicit AGauge(QWidget* parent = nullptr, GaugeDial dial = GaugeDial::MultiPurpose,
                    bool small = false);

    AGaugeModel& model() { return model_; }
    const AGaugeModel& model() const { return model_; }

    double Value() const { return model_.Value(); }
    void setValue(const QVariant& value);
    QString Caption() const { return model_.Caption(); }
    void setCaption(const QString& caption);
    void setDisplaySetting(int dispid, int value);
    bool HasValue() const { return model_.HasValue(); }
    void clearValue();
    bool Current() const { return model_.Current(); }
    void setCurrent(bool current);
    // Default member put (Tachometer(i) = Tach2(j)).
    void copyFrom(const AGauge& source);

    // QObject's own named properties stay reachable.
    using QObject::property;
    using QObject::setProperty;
    QVariant property(int dispid) const { return model_.property(dispid); }
    void setProperty(int dispid, const QVariant& value);

    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

    // Simulates a press; X, Y twips.
    void press(int button, int shift, double x, double y);

signals:
    // The control's mouse event (Button 2 = right).
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    AGaugeModel model_;
};

}  // namespace kx
