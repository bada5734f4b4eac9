// The windows of the control: the About box shown by AboutBox and the
// property page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/shell/about.h"
#include "quorin/shell/control.h"
#include "quorin/shell/module.h"
#include "quorin/shell/proppage.h"
#include "tests/support/qt_app.h"

namespace {

// Both windows are reached the way a host reaches them, through class factories, with a
// QApplication in place first. The About box call does not return until its dialog closes, so a
// timer queued beforehand inspects the dialog from inside that call and presses OK. The property
// page object is made without a window, and createWindow supplies one on request.
TEST(QuorinWindows, AboutBoxShowsTheDialogModallyUntilOk) {
    kxtest::application();
    void* factory = nullptr;
    ASSERT_EQ(quorin::shell::getClassObject(&quorin_ids::CLSID_Quorin, &IID_IClassFactory, &factory),
              S_OK);
    void* out = nullptr;
    ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IDispatch, &out), S_OK);
    kxauto::DispatchClient ctrl(static_cast<IDispatch*>(out));

    QString product, notice, title;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<quorin::shell::QuorinAboutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        wasModal = dialog->isModal();
        title = dialog->windowTitle();
        product = dialog->productLine()->text();
        notice = dialog->noticeLine()->text();
        // The click comes last because it ends the dialog; the texts were copied out before it,
        // for checking after the call.
        dialog->okButton()->click();
    });
    EXPECT_EQ(ctrl.call(quorin_ids::DISPID_AboutBox), S_OK);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(title, "About Quorin Control");
    EXPECT_EQ(product, "Quorin Control, Version 1.0");
    EXPECT_FALSE(notice.isEmpty());
}

TEST(QuorinWindows, PropertyPageIsMadeOnDemandWithItsCaptionAndText) {
    kxtest::application();
    void* factory = nullptr;
    ASSERT_EQ(quorin::shell::getClassObject(&quorin_ids::CLSID_QuorinPropPage, &IID_IClassFactory,
                                            &factory),
              S_OK);
    void* out = nullptr;
    ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUnknown, &out), S_OK);
    // The void pointer goes back to IUnknown first, the type it was asked for as, and only then
    // down to the concrete class. A direct cast could yield a wrong address.
    auto* object = static_cast<quorin::shell::QuorinPropPageObject*>(static_cast<IUnknown*>(out));
    // Making the object must create no window. This also requires that earlier tests left no
    // top-level widget behind.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());

    std::unique_ptr<quorin::shell::CQuorinPropPage> page(object->createWindow());
    EXPECT_EQ(page->windowTitle(), "General");
    EXPECT_EQ(page->staticText()->text(),
              "TODO: Place controls to manipulate properties of Quorin Control on this dialog.");
    EXPECT_EQ(quorin::shell::CQuorinPropPage::GetClassID(), quorin_ids::CLSID_QuorinPropPage);
    // The window belongs to the unique_ptr and goes at the end of the test, after the object's
    // reference is given back.
    object->Release();
}

}  // namespace
