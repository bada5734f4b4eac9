// The tab control's VB semantics: Click raised once, synchronously, only on a
// change; the children of pages not shown keep their own Visible flag; a
// press on the strip switches (Click) before MouseDown, a right press does
// not switch; the strip at the top or the bottom takes every press on it.
#include "platform/controls/sstab.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace kx;

namespace {
struct SSTabTest : ::testing::Test {
    void SetUp() override {
        setDpiOverride(96);
        tab = std::make_unique<SSTab>(nullptr, 5);
        setTwipsGeometry(tab.get(), 0, 0, 7500, 4500);  // 500 x 300 px, 1500 twips a tab
        QObject::connect(tab.get(), &SSTab::Click, [this](int previous) {
            events.push_back(QStringLiteral("Click %1->%2").arg(previous).arg(tab->Tab()));
        });
        QObject::connect(tab.get(), &SSTab::MouseDown, [this](int b, int, float x, float y) {
            events.push_back(QStringLiteral("MouseDown %1 %2,%3 tab %4").arg(b).arg(x).arg(y).arg(tab->Tab()));
        });
    }
    void TearDown() override { setDpiOverride(0); }
    std::unique_ptr<SSTab> tab;
    std::vector<QString> events;
};
}  // namespace

TEST_F(SSTabTest, SettingTabFromCodeRaisesClickOnceSynchronouslyOnlyWhenItChanges) {
    std::vector<int> nested;
    // A handler that itself assigns the tab (as the menus do) runs nested.
    QObject::connect(tab.get(), &SSTab::Click, [&](int previous) {
        if (previous == 0 && tab->Tab() == 2) {
            tab->setTab(4);
            nested.push_back(tab->Tab());
        }
    });
    tab->setTab(0);
    EXPECT_TRUE(events.empty());
    tab->setTab(2);
    events.push_back("returned");
    EXPECT_EQ(events, (std::vector<QString>{"Click 0->2", "Click 2->4", "returned"}));
    EXPECT_EQ(nested, std::vector<int>{4});
    EXPECT_EQ(tab->Tab(), 4);
    tab->setTab(4);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_THROW(tab->setTab(5), VbError);
    EXPECT_THROW(tab->setTab(-1), VbError);
    EXPECT_EQ(tab->Tab(), 4);
}

TEST_F(SSTabTest, ChildrenOfPagesNotShownKeepTheirOwnVisibleFlag) {
    // Built as a form is: controls first, then the window is shown.
    auto* shown = new QLabel("on tab 1", tab->page(1));
    auto* hidden = new QLabel("hidden on tab 1", tab->page(1));
    hidden->hide();
    auto* onZero = new QLabel("on tab 0", tab->page(0));
    tab->show();
    tab->setTab(0);
    EXPECT_FALSE(shown->isHidden());   // own flag: visible
    EXPECT_FALSE(shown->isVisible());  // but not on screen
    EXPECT_TRUE(onZero->isVisible());
    tab->setTab(1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(hidden->isHidden());  // a shown page does not show it
    EXPECT_FALSE(onZero->isHidden());
    EXPECT_FALSE(onZero->isVisible());
}

TEST_F(SSTabTest, PressesOnTheStrip) {
    tab->setTabEnabled(4, false);
    EXPECT_EQ(tab->TabAt(1600, 100), 1);
    EXPECT_EQ(tab->TabAt(1600, 400), -1);  // below the strip (300 twips)
    tab->press(vbLeftButton, 0, 3100, 100);  // tab 2
    tab->press(vbRightButton, 0, 4600, 100); // tab 3: right press does not switch
    tab->press(vbLeftButton, 0, 6100, 100);  // tab 4 disabled
    tab->press(vbLeftButton, 0, 100, 1000);  // page area
    EXPECT_EQ(events, (std::vector<QString>{"Click 0->2", "MouseDown 1 3100,100 tab 2",
                                            "MouseDown 2 4600,100 tab 2",
                                            "MouseDown 1 6100,100 tab 2",
                                            "MouseDown 1 100,1000 tab 2"}));
}

TEST_F(SSTabTest, CaptionsAndEnabledFlags) {
    tab->setTabCaption(3, "User ID 4");
    tab->setTab(3);
    EXPECT_EQ(tab->Caption(), "User ID 4");
    tab->setCaption("Trip");
    EXPECT_EQ(tab->TabCaption(3), "Trip");
    tab->setTabEnabled(4, false);
    EXPECT_FALSE(tab->TabEnabled(4));
    tab->setTab(4);  // from code a disabled tab can still be selected
    EXPECT_EQ(tab->Tab(), 4);
    EXPECT_THROW(tab->TabCaption(5), VbError);
}

namespace {
// A press as the window system delivers it: to the widget under the point,
// passed on to its parents while ignored. The point is in pixels of `top`.
void pressAt(QWidget* top, QPoint pos, Qt::MouseButton button) {
    QWidget* w = top->childAt(pos);
    if (!w) w = top;
    const QPointF local = w->mapFrom(top, QPointF(pos));
    QMouseEvent e(QEvent::MouseButtonPress, local, top->mapToGlobal(QPointF(pos)), button, button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
}  // namespace

TEST_F(SSTabTest, StripAlongTheBottom) {
    tab->setTabEnabled(4, false);
    tab->setTabOrientation(ssTabOrientationBottom);
    EXPECT_EQ(tab->TabOrientation(), ssTabOrientationBottom);
    EXPECT_THROW(tab->setTabOrientation(2), VbError);
    // The strip is the last 300 twips (20 px) of the 4500.
    EXPECT_EQ(tab->stripRect(), QRect(0, 280, 500, 20));
    EXPECT_EQ(tab->TabAt(1600, 4200), 1);
    EXPECT_EQ(tab->TabAt(1600, 4199), -1);
    EXPECT_EQ(tab->TabAt(1600, 100), -1);
    // The pages keep the control's origin and end where the strip begins.
    EXPECT_EQ(tab->page(0)->geometry(), QRect(0, 0, 500, 280));
    tab->setTabHeight(450);
    EXPECT_EQ(tab->page(3)->geometry(), QRect(0, 0, 500, 270));
    EXPECT_EQ(tab->stripRect(), QRect(0, 270, 500, 30));
    tab->setTabHeight(300);

    // A control filling its page and more (a grid taller than the page) does
    // not reach the strip: presses on a tab go to the tab control.
    auto* filler = new QPushButton("page contents", tab->page(1));
    filler->setGeometry(0, 0, 500, 300);
    tab->show();
    pressAt(tab.get(), QPoint(160, 290), Qt::LeftButton);   // middle of tab 1
    pressAt(tab.get(), QPoint(260, 281), Qt::RightButton);  // top edge of tab 2
    pressAt(tab.get(), QPoint(460, 299), Qt::LeftButton);   // tab 4, disabled
    pressAt(tab.get(), QPoint(20, 20), Qt::LeftButton);     // the page's own control takes it
    EXPECT_EQ(events, (std::vector<QString>{"Click 0->1", "MouseDown 1 2400,4350 tab 1",
                                            "MouseDown 2 3900,4215 tab 1",
                                            "MouseDown 1 6900,4485 tab 1"}));
}

TEST_F(SSTabTest, StripAlongTheTopTakesItsPressesToo) {
    // A child of the page lying under the strip cannot catch a press on it.
    auto* under = new QPushButton("under the strip", tab->page(0));
    under->setGeometry(0, 0, 500, 100);
    tab->show();
    pressAt(tab.get(), QPoint(350, 10), Qt::LeftButton);  // tab 3
    EXPECT_EQ(tab->Tab(), 3);
    EXPECT_EQ(tab->stripRect(), QRect(0, 0, 500, 20));
    EXPECT_EQ(tab->page(0)->geometry(), QRect(0, 0, 500, 300));
}
