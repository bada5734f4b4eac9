// The tab control: a strip of tabs along its top or bottom edge
// (TabOrientation) and one page per tab. Children are placed on page(i) in the
// tab control's own twips coordinates (the origin is the control's top-left
// corner, the strip included, as in the designer); only the page of the
// current tab is shown, and the children of the other pages keep their own
// Visible flags. The strip lies above the pages and takes every press on it:
// nothing of a page answers a click there. With the strip at the bottom the
// pages end where it begins, so their contents are cut off above it.
//
// VB semantics kept:
//  - setTab() from code raises Click(PreviousTab) synchronously, only when the
//    tab changes; the handler has run to its end when setTab returns. The
//    same happens for a left press on an enabled tab of the strip.
//  - A press on the control raises MouseDown(Button, Shift, X, Y) with X and Y
//    in twips; a left press on a tab first switches (Click), then MouseDown.
//    A right press does not switch the tab (its handler does, with TabAt).
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace kx {

// TabOrientation values the program uses.
enum : int {
    ssTabOrientationTop = 0,
    ssTabOrientationBottom = 1,
};

// The plain model, usable without painting.
class SSTabModel {
public:
    int Tabs() const { return static_cast<int>(tabs_.size()); }
    void setTabs(int count);          // keeps existing captions; at least 1
    int Tab() const { return tab_; }
    // Returns the previous tab; throws 380 for an index outside 0..Tabs-1.
    int setTabValue(int tab);
    bool TabEnabled(int i) const;     // throws 380 outside 0..Tabs-1
    void setTabEnabled(int i, bool enabled);
    QString TabCaption(int i) const;
    void setTabCaption(int i, const QString& caption);
    // Tab strip height in twips (default 300).
    double TabHeight() const { return tabHeight_; }
    void setTabHeight(double twips) { tabHeight_ = twips; }
    // Which edge carries the strip (ssTabOrientationTop or ...Bottom);
    // throws 380 for any other value.
    int TabOrientation() const { return orientation_; }
    void setTabOrientation(int orientation);
    // The tab under a point (twips, control coordinates) for a control of the
    // given size in twips; -1 off the strip. Tabs share the width equally.
    int tabAt(double x, double y, double widthTwips, double heightTwips) const;

private:
    struct TabInfo {
        QString caption;
        bool enabled = true;
    };
    std::vector<TabInfo> tabs_ = std::vector<TabInfo>(3);
    int tab_ = 0;
    double tabHeight_ = 300;
    int orientation_ = ssTabOrientationTop;
};

class SSTab : public QWidget {
    Q_OBJECT
public:
    explicit SSTab(QWidget* parent = nullptr, int tabs = 3);

    // Tab (dispatch identifier 4): assigning a different tab raises Click.
    int Tab() const { return model_.Tab(); }
    void setTab(int tab);
    int Tabs() const { return model_.Tabs(); }
    void setTabs(int count);
    // TabEnabled (16), indexed.
    bool TabEnabled(int i) const { return model_.TabEnabled(i); }
    void setTabEnabled(int i, bool enabled);
    QString TabCaption(int i) const { return model_.TabCaption(i); }
    void setTabCaption(int i, const QString& caption);
    // Caption: the caption of the current tab.
    QString Caption() const { return model_.TabCaption(model_.Tab()); }
    void setCaption(const QString& caption) { setTabCaption(model_.Tab(), caption); }
    double TabHeight() const { return model_.TabHeight(); }
    void setTabHeight(double twips);
    int TabOrientation() const { return model_.TabOrientation(); }
    void setTabOrientation(int orientation);

    // Extender properties the program sets.
    int HelpContextID = 0;
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }
    int TabIndex = 0;

    // The container of tab i's children.
    QWidget* page(int i) const;
    // The tab under a point in twips; -1 when the point is not on the strip.
    int TabAt(double x, double y) const;
    // The strip's rectangle in pixels, control coordinates.
    QRect stripRect() const;

    const SSTabModel& model() const { return model_; }

    // Simulates a press (what a mouse press on the control does); X, Y twips.
    void press(int button, int shift, double x, double y);

signals:
    void Click(int PreviousTab);
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncPages();
    void placePages();
    SSTabModel model_;
    std::vector<QWidget*> pages_;
};

}  // namespace kx
