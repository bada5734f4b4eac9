/*
 * Holds a row of tabs and shows one page widget at a time, with positions given in twips. The
 * model keeps the tabs, the current one and the strip's height and side; the widget keeps one page
 * per tab and a painted strip. A press on the strip goes up to the control, is converted to twips
 * and matched to a tab, and setTab swaps the visible page before it emits Click. A change in the
 * number of tabs must be followed by syncPages, and a change of size, strip height or side by
 * placePages.
 */
#include "platform/controls/sstab.h"

#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kx {

// ------------------------------------------------------------------ model

void SSTabModel::setTabs(int count) {
    if (count < 1) raiseError(vbErrInvalidPropertyValue);
    // Tabs that remain keep their caption and enabled state. The current tab must stay in range:
    // going from 5 tabs to 3 with tab 4 current makes tab 2 current.
    tabs_.resize(static_cast<std::size_t>(count));
    if (tab_ >= count) tab_ = count - 1;
}

int SSTabModel::setTabValue(int tab) {
    if (tab < 0 || tab >= Tabs()) raiseError(vbErrInvalidPropertyValue);
    const int previous = tab_;
    tab_ = tab;
    return previous;
}

bool SSTabModel::TabEnabled(int i) const {
    if (i < 0 || i >= Tabs()) raiseError(vbErrInvalidPropertyValue);
    return tabs_[static_cast<std::size_t>(i)].enabled;
}

void SSTabModel::setTabEnabled(int i, bool enabled) {
    if (i < 0 || i >= Tabs()) raiseError(vbErrInvalidPropertyValue);
    tabs_[static_cast<std::size_t>(i)].enabled = enabled;
}

QString SSTabModel::TabCaption(int i) const {
    if (i < 0 || i >= Tabs()) raiseError(vbErrInvalidPropertyValue);
    return tabs_[static_cast<std::size_t>(i)].caption;
}

void SSTabModel::setTabCaption(int i, const QString& caption) {
    if (i < 0 || i >= Tabs()) raiseError(vbErrInvalidPropertyValue);
    tabs_[static_cast<std::size_t>(i)].caption = caption;
}

void SSTabModel::setTabOrientation(int orientation) {
    if (orientation != ssTabOrientationTop && orientation != ssTabOrientationBottom)
        raiseError(vbErrInvalidPropertyValue);
    orientation_ = orientation;
}

int SSTabModel::tabAt(double x, double y, double widthTwips, double heightTwips) const {
    const double stripTop = orientation_ == ssTabOrientationBottom ? heightTwips - tabHeight_ : 0;
    if (y < stripTop || y >= stripTop + tabHeight_ || x < 0 || x >= widthTwips || widthTwips <= 0)
        return -1;
    // All tabs are equally wide: with 3 tabs over 3000 twips, x = 1500 falls in tab 1. The clamp
    // catches a quotient that rounds up to the tab count near the right edge.
    const int i = static_cast<int>(std::floor(x / (widthTwips / Tabs())));
    return std::clamp(i, 0, Tabs() - 1);
}

// ------------------------------------------------------------------ widget

namespace {
// The strip of tabs, above the pages. It takes the presses on it and leaves
// them to the tab control (an ignored press goes on to the parent).
class TabStrip : public QWidget {
public:
    explicit TabStrip(SSTab* tab) : QWidget(tab), tab_(tab) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int n = tab_->Tabs();
        const double w = double(width()) / n;
        const bool bottom = tab_->TabOrientation() == ssTabOrientationBottom;
        for (int i = 0; i < n; ++i) {
            // Both edges are rounded from the same multiples of w, so neighbours meet without
            // gaps: 3 tabs over 100 pixels start at 0, 33 and 67.
            const int x0 = int(std::round(i * w));
            const QRect r(x0, 0, int(std::round((i + 1) * w)) - x0, height());
            // The tab on show takes the strip's whole height; the others are
            // two pixels shorter on the side away from the page.
            const bool current = i == tab_->Tab();
            const QRect face = current ? r : (bottom ? r.adjusted(0, 0, 0, -2) : r.adjusted(0, 2, 0, 0));
            p.fillRect(face, current ? palette().window() : palette().button());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(face.adjusted(0, 0, -1, -1));
            p.setPen(tab_->TabEnabled(i) ? palette().color(QPalette::WindowText)
                                         : palette().color(QPalette::Disabled, QPalette::WindowText));
            QString caption = tab_->TabCaption(i);
            // A doubled ampersand stands for a literal one, so it is parked as \x01 while the
            // single marks are removed: "Save && E&xit" is drawn as "Save & Exit".
            caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            caption.remove(QLatin1Char('&'));
            caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            p.drawText(face, Qt::AlignCenter, caption);
        }
    }

private:
    SSTab* tab_;
};
}  // namespace

SSTab::SSTab(QWidget* parent, int tabs) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    model_.setTabs(tabs);
    for (int i = 0; i < tabs; ++i) model_.setTabCaption(i, QStringLiteral("Tab %1").arg(i));
    // This call places the pages before the strip exists, which placePages allows for. The strip
    // gets its geometry from the second placePages below.
    syncPages();
    auto* strip = new TabStrip(this);
    strip->setObjectName(QStringLiteral("strip"));
    placePages();
}

QWidget* SSTab::page(int i) const {
    // The control owns the page it returns. The pointer dies when setTabs lowers the count past
    // this tab.
    if (i < 0 || i >= static_cast<int>(pages_.size())) raiseError(vbErrInvalidPropertyValue);
    return pages_[static_cast<std::size_t>(i)];
}

void SSTab::setTab(int tab) {
    const int previous = model_.Tab();
    if (tab == previous) {
        model_.setTabValue(tab);  // still checks the range
        return;
    }
    model_.setTabValue(tab);
    // Pages are switched before Click goes out, so a handler already finds the new tab current and
    // its page chosen.
    syncPages();
    update();
    // The Click handler runs to its end before the assignment returns.
    emit Click(previous);
}

void SSTab::setTabs(int count) {
    const int before = model_.Tab();
    model_.setTabs(count);
    syncPages();
    // Click is sent only when the shrink moved the current tab. Its argument is the old index,
    // which by then no longer exists.
    if (model_.Tab() != before) emit Click(before);
    update();
}

void SSTab::setTabEnabled(int i, bool enabled) {
    // Disabling the current tab does not leave it. The flag stops presses only; setTab still
    // selects a disabled tab from code.
    model_.setTabEnabled(i, enabled);
    if (auto* s = findChild<QWidget*>(QStringLiteral("strip"))) s->update();
}

void SSTab::setTabCaption(int i, const QString& caption) {
    model_.setTabCaption(i, caption);
    if (auto* s = findChild<QWidget*>(QStringLiteral("strip"))) s->update();
}

void SSTab::setTabHeight(double twips) {
    model_.setTabHeight(twips);
    placePages();
}

void SSTab::setTabOrientation(int orientation) {
    model_.setTabOrientation(orientation);
    placePages();
    update();
}

int SSTab::TabAt(double x, double y) const {
    return model_.tabAt(x, y, twipsWidth(this), twipsHeight(this));
}

QRect SSTab::stripRect() const {
    // The strip is cut to the control's height, so a small control never gets a strip larger than
    // itself.
    const int strip = std::min(height(), twipsToPixels(model_.TabHeight()));
    const int top = model_.TabOrientation() == ssTabOrientationBottom ? height() - strip : 0;
    return QRect(0, top, width(), strip);
}

void SSTab::press(int button, int shift, double x, double y) {
    if (button == vbLeftButton) {
        const int t = TabAt(x, y);
        // The tab change, with its Click handlers, is over before MouseDown is emitted. MouseDown
        // goes out for any button, and also for presses that hit no tab or a disabled one.
        if (t >= 0 && model_.TabEnabled(t)) setTab(t);
    }
    emit MouseDown(button, shift, static_cast<float>(x), static_cast<float>(y));
}

void SSTab::syncPages() {
    while (static_cast<int>(pages_.size()) < model_.Tabs()) {
        auto* p = new QWidget(this);
        p->setObjectName(QStringLiteral("page%1").arg(pages_.size()));
        p->lower();
        pages_.push_back(p);
    }
    while (static_cast<int>(pages_.size()) > model_.Tabs()) {
        // Deleting a page also deletes the child widgets placed on it.
        delete pages_.back();
        pages_.pop_back();
    }
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        pages_[static_cast<std::size_t>(i)]->setVisible(i == model_.Tab());
    placePages();
}

// Every page keeps the control's origin, so children stand in the control's
// own coordinates; a strip along the bottom ends the pages where it begins.
void SSTab::placePages() {
    const QRect strip = stripRect();
    const QRect area = model_.TabOrientation() == ssTabOrientationBottom
                           ? QRect(0, 0, width(), strip.top())
                           : rect();
    // With the strip on top, pages reach under it, so it has to be raised to stay visible and
    // receive presses.
    for (QWidget* p : pages_) p->setGeometry(area);
    if (auto* s = findChild<QWidget*>(QStringLiteral("strip"), Qt::FindDirectChildrenOnly)) {
        s->setGeometry(strip);
        s->raise();
    }
}

void SSTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const QRect strip = stripRect();
    const QRect frame = model_.TabOrientation() == ssTabOrientationBottom
                            ? QRect(0, 0, width(), strip.top())
                            : QRect(0, strip.bottom() + 1, width(), height() - strip.height());
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}

void SSTab::mousePressEvent(QMouseEvent* event) {
    // Qt has already mapped a press passed up from a child into this widget's coordinates, so
    // strip and page presses need no offset.
    const QPointF pos = event->position();
    press(vbButton(event->button()), vbShift(event->modifiers()), pixelsToTwips(pos.x()),
          pixelsToTwips(pos.y()));
    event->accept();
}

void SSTab::resizeEvent(QResizeEvent*) { placePages(); }

}  // namespace kx
