// The splash screen at start-up, its five-second unload, and the About box.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/forms.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;

namespace {

// Drives one form, frmSplash, in its two roles: the start-up splash, which a timer unloads, and
// the About box, which stays until its OK button is clicked; the shared flag aboutmode tells them
// apart. The tests run the start-up through the fixture, then mostly call the form handlers
// directly, so results do not depend on clicks or waiting. Calls recorded by the fake quorin
// object and the ui recorder show which searches and dialogs took place. Tests that need a newly
// loaded form fire Timer1_Timer first to get rid of the splash.
class SplashTest : public kxtest::ProgramTest {};

// Stops at the first hidden label, so false means at least one of the six is hidden, not that all
// are.
bool infoLabelsShown(const frmSplash& s) {
    for (QLabel* l : {s.Label1, s.Label3, s.Label2, s.Label4, s.Label5, s.Label6})
        if (!kx::Visible(l)) return false;
    return true;
}

TEST_F(SplashTest, StartUpShowsSplashSearchesAndArmsFiveSecondTimer) {
    startProgram();
    // Asked before thefrmSplash(), because that accessor can itself load the form and would mask a
    // splash that never came up.
    ASSERT_TRUE(kx::isLoaded<frmSplash>());
    frmSplash& s = thefrmSplash();
    EXPECT_TRUE(s.Visible());
    EXPECT_TRUE(s.Timer1->isActive());
    EXPECT_EQ(s.Timer1->interval(), 5000);
    EXPECT_FALSE(kx::Visible(s.Command1));
    EXPECT_FALSE(kx::Visible(s.Label3));
    // The identity texts are already filled in although the label is still hidden.
    EXPECT_EQ(s.Label3->text(), "KX12- 1");
    EXPECT_EQ(s.Label5->text(), "08/01/02");
    EXPECT_FALSE(aboutmode);
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
    // The tick of its timer unloads it.
    s.Timer1_Timer();
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
}

TEST_F(SplashTest, TimerUnloadsSplashInRealTime) {
    // The start-up must not outlast the timer, however loaded the machine:
    // the timer is loaded long and restarted short once the splash is up.
    frmSplash::timerInterval = 600000;
    startProgram();
    ASSERT_TRUE(kx::isLoaded<frmSplash>());
    // Restarting replaces the long interval, so the timeout is due 30 ms from here.
    thefrmSplash().Timer1->start(30);
    QElapsedTimer t;
    // The loop below has to process events for the timer to fire; the 5000 ms limit turns a timer
    // that never does into a failed check instead of a hang.
    t.start();
    while (kx::isLoaded<frmSplash>() && t.elapsed() < 5000) kxtest::application().processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
}

TEST_F(SplashTest, SkipsplashMakesALoadDoNothing) {
    startProgram();
    thefrmSplash().Timer1_Timer();
    // Drops the calls made by the start-up, so the empty list checked below speaks for the load
    // alone.
    quorin.clearCalls();
    // Both flags must be set before thefrmSplash(), since that call performs the load.
    skipsplash = true;
    aboutmode = false;
    frmSplash& s = thefrmSplash();
    EXPECT_FALSE(s.Visible());
    EXPECT_TRUE(quorin.calls().empty());
    EXPECT_FALSE(aboutmode);
}

TEST_F(SplashTest, AboutWithKnownScanToolShowsItsIdentity) {
    startProgram();
    thefrmSplash().Timer1_Timer();
    theform1().mnuAbout_Click();
    frmSplash& s = thefrmSplash();
    EXPECT_TRUE(aboutmode);
    EXPECT_TRUE(s.Visible());
    EXPECT_TRUE(kx::Visible(s.Command1));
    // With the timer stopped, nothing but the user closes the About box.
    EXPECT_FALSE(s.Timer1->isActive());
    EXPECT_TRUE(infoLabelsShown(s));
    EXPECT_EQ(s.Label4->text(), "1.05");
    // OK closes it.
    s.Command1_Click();
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
}

TEST_F(SplashTest, AboutBoxIdentityCaptionsWholeAndInsideTheFrame) {
    startProgram();
    // The splash has not been unloaded here, so About is opened while the form is still loaded.
    theform1().mnuAbout_Click();
    frmSplash& s = thefrmSplash();
    // contentsRect() is in the frame's own coordinates and geometry() in those of the label's
    // parent, so the comparison holds only while the captions are direct children of Frame1.
    const QRect inside = s.Frame1->contentsRect();
    for (QLabel* caption : {s.Label1, s.Label2, s.Label6}) {
        SCOPED_TRACE(caption->text().toStdString());
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
        EXPECT_TRUE(inside.contains(caption->geometry()));
        // Each ends where its box does, before its value.
        EXPECT_EQ(caption->geometry().right(), s.Label1->geometry().right());
        EXPECT_LT(caption->geometry().right(), s.Label3->geometry().left());
    }
}

TEST_F(SplashTest, AboutBoxLoadedAfreshIsCentredOnTheScreen) {
    startProgram();
    thefrmSplash().Timer1_Timer();
    ASSERT_FALSE(kx::isLoaded<frmSplash>());
    theform1().mnuAbout_Click();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect box = thefrmSplash().frameGeometry();
    // One pixel of slack covers integer rounding: QRect::center() of a span from 0 with width 100
    // gives 49, not 49.5.
    EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 1);
}

TEST_F(SplashTest, AboutWithoutScanToolShowsNoIdentityAndNoDialog) {
    // The absent tool and the queued dialog answer must both be in place before startProgram(),
    // which runs the search and shows the modal form.
    scanToolAbsent();
    ui->modalActions.push_back({"Form21", {}});  // the start-up's "Unable To Find" dialog
    startProgram();
    ASSERT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).text, "Form21");
    theform1().mnuAbout_Click();
    frmSplash& s = thefrmSplash();
    // Still the one dialog from the start-up; About has added none.
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(theform1().lblModelNum->text(), "");
    EXPECT_FALSE(kx::Visible(s.Label1));
    EXPECT_FALSE(kx::Visible(s.Label5));
    EXPECT_TRUE(kx::Visible(s.Command1));
    EXPECT_TRUE(s.Visible());
    EXPECT_TRUE(aboutmode);
    // From now on a failed search shows no dialog.
    theform1().mnuAbout_Click();
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
}

TEST_F(SplashTest, AboutWhileConnectedRefreshesIdentityWithoutPortSearch) {
    startProgram();
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected, 2);
    // The last three arguments come out as the date below: 12, 31, 1 becomes "12/31/01", with the
    // year padded to two digits.
    quorin.setIdentification(kxtest::identification(12, 2, 2, 1, 0, 12, 31, 1));
    quorin.clearCalls();
    f.mnuAbout_Click();
    // Comparing the whole list proves that a single call was made and that no SetComPort search
    // went with it.
    EXPECT_EQ(quorin.dispids(), std::vector<int32_t>{DISPID_GetKorvexa});
    EXPECT_EQ(f.lblModelNum->text(), "KX12- 2");
    EXPECT_TRUE(infoLabelsShown(thefrmSplash()));
    EXPECT_EQ(thefrmSplash().Label5->text(), "12/31/01");
}

TEST_F(SplashTest, ActivateDisablesTheRecordButton) {
    startProgram();
    form1& f = theform1();
    // Enabled by hand so that finding it disabled afterwards can be put down to Form_Activate.
    f.Command5[6]->setEnabled(true);
    f.Form_Activate();
    EXPECT_FALSE(f.Command5[6]->isEnabled());
    kxtest::setConnection(korvexa::Connection::Connected);
    f.Command5[6]->setEnabled(true);
    f.SSTab1->setTab(2);
    f.Form_Activate();
    EXPECT_FALSE(f.Command5[6]->isEnabled());
}

TEST_F(SplashTest, ActivateRunsOnlyWhenTheMainWindowBecomesTheActiveFormAgain) {
    startProgram();
    form1& f = theform1();
    // sendEvent delivers before it returns, so the order of activations is fixed and needs no
    // window manager.
    auto activate = [](QWidget* w) {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &e);
    };
    activate(&thefrmSplash());  // the splash is up first
    f.Command5[6]->setEnabled(true);
    activate(&f);  // the splash closes: the main window becomes the active form
    EXPECT_FALSE(f.Command5[6]->isEnabled());
    // The button serves as a marker: it stays enabled only if Activate did not run.
    f.Command5[6]->setEnabled(true);
    activate(&f);  // back from another application: no Activate
    EXPECT_TRUE(f.Command5[6]->isEnabled());
    // Activating another form of the program in between makes the main window's next activation
    // count as a change again.
    activate(&thefrmSplash());  // the About box, then back
    activate(&f);
    EXPECT_FALSE(f.Command5[6]->isEnabled());
}

}  // namespace
