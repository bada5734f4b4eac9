// The control class, its property page object, the class factories and the
// unload query, used as a client would through the library's entry points.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/shell/control.h"
#include "quorin/shell/module.h"
#include "quorin/link/link.h"
#include "platform/serial/clock.h"
#include "platform/serial/port.h"

namespace {

using quorin::shell::CQuorinCtrl;

// These tests use the library as a COM client does: a class object comes from getClassObject, the
// factory makes an instance, and work goes through IDispatch. factoryFor and newControl shorten
// that path for the tests below. Each object made carries a reference that the test either
// releases itself or hands to a DispatchClient. That balance matters across tests, because the
// unload query answers for the whole process and expects to start with nothing alive. The link's
// clock and port opener are likewise set for the process, not per control.
IClassFactory* factoryFor(const GUID& clsid) {
    void* out = nullptr;
    // A helper that returns a value can only use EXPECT here, since a failing ASSERT returns
    // without one.
    EXPECT_EQ(quorin::shell::getClassObject(&clsid, &IID_IClassFactory, &out), S_OK);
    return static_cast<IClassFactory*>(out);
}

IDispatch* newControl() {
    void* out = nullptr;
    EXPECT_EQ(factoryFor(quorin_ids::CLSID_Quorin)->CreateInstance(nullptr, IID_IDispatch, &out),
              S_OK);
    return static_cast<IDispatch*>(out);
}

TEST(QuorinClassFactories, ServeBothClassesAndNothingElse) {
    // Starting from a non-null pointer lets the check below prove that a refused request clears
    // the output.
    void* out = reinterpret_cast<void*>(1);
    // The type library's identifier is a well-formed GUID that names no class, so the refusal is
    // about the class and not the interface.
    const GUID unknown = quorin_ids::LIBID_QUORINLib;
    EXPECT_EQ(quorin::shell::getClassObject(&unknown, &IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    // Here the class is known, but its class object does not offer IDispatch.
    EXPECT_EQ(quorin::shell::getClassObject(&quorin_ids::CLSID_Quorin, &IID_IDispatch, &out),
              E_NOINTERFACE);

    // Each request makes a new object.
    IClassFactory* pages = factoryFor(quorin_ids::CLSID_QuorinPropPage);
    ASSERT_NE(pages, nullptr);
    void* page1 = nullptr;
    void* page2 = nullptr;
    ASSERT_EQ(pages->CreateInstance(nullptr, IID_IUnknown, &page1), S_OK);
    ASSERT_EQ(pages->CreateInstance(nullptr, IID_IUnknown, &page2), S_OK);
    EXPECT_NE(page1, page2);
    void* disp = nullptr;
    EXPECT_EQ(pages->CreateInstance(nullptr, IID_IDispatch, &disp), E_NOINTERFACE);
    EXPECT_EQ(disp, nullptr);
    static_cast<IUnknown*>(page1)->Release();
    static_cast<IUnknown*>(page2)->Release();

    IDispatch* a = newControl();
    IDispatch* b = newControl();
    EXPECT_NE(a, b);
    // No aggregation.
    void* agg = nullptr;
    // Passing a live control as the outer object is what asks for aggregation.
    EXPECT_EQ(factoryFor(quorin_ids::CLSID_Quorin)->CreateInstance(a, IID_IDispatch, &agg),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(agg, nullptr);
    a->Release();
    b->Release();
}

TEST(QuorinControl, AnswersForItsInterfacesOnly) {
    IDispatch* ctrl = newControl();
    for (const GUID& iid : {IID_IUnknown, IID_IDispatch, quorin_ids::DIID__DQuorin}) {
        void* out = nullptr;
        EXPECT_EQ(ctrl->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, ctrl);
        // QueryInterface added a reference, so each round gives it back and the count stays at one
        // for the final Release below.
        ctrl->Release();
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ctrl->QueryInterface(quorin_ids::DIID__DQuorinEvents, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    uint32_t count = 0;
    EXPECT_EQ(ctrl->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // Zero shows that the loop left no reference behind and that the refused query added none.
    EXPECT_EQ(ctrl->Release(), 0u);

    // 0x20191 is 131473 in decimal, the text the registration test expects under MiscStatus\1, so
    // the two change together.
    EXPECT_EQ(CQuorinCtrl::GetMiscStatus(), 0x20191u);
    EXPECT_STREQ(CQuorinCtrl::GetUserTypeName(), "Quorin Control");
    ASSERT_EQ(CQuorinCtrl::GetPropPageIDs().size(), 1u);
    EXPECT_EQ(CQuorinCtrl::GetPropPageIDs()[0], quorin_ids::CLSID_QuorinPropPage);
    EXPECT_EQ(CQuorinCtrl::GetClassID(), quorin_ids::CLSID_Quorin);
    EXPECT_EQ(CQuorinCtrl::DoPropExchange(), 0x00010000u);
}

TEST(QuorinControl, CallsGoThroughTheDispatchTableByNameAndIdentifier) {
    kxauto::DispatchClient ctrl(newControl());
    std::u16string name = u"SelectedCom";
    char16_t* names[] = {name.data()};
    int32_t id = 0;
    EXPECT_EQ(ctrl.get()->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 18);
    // The table holds 1 to 26 and -552, so 99 reaches no method.
    EXPECT_EQ(ctrl.call(99), DISP_E_MEMBERNOTFOUND);

    // Starting from a failure code means S_OK can only have come from the call.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(ctrl.callInt(quorin_ids::DISPID_InitOCX, {}, &hr), 1);
    EXPECT_EQ(hr, S_OK);

    // Without a QApplication the About box shows nothing and returns.
    EXPECT_EQ(ctrl.call(quorin_ids::DISPID_AboutBox), S_OK);
}

// Records the COM names asked for; no port exists.
class NoPorts : public kxserial::PortOpener {
public:
    explicit NoPorts(std::vector<std::string>& asked) : asked_(asked) {}
    std::unique_ptr<kxserial::SerialPort> open(const std::string& comName) override {
        // The name is noted before the open fails, so the test sees each attempt.
        asked_.push_back(comName);
        return nullptr;
    }

private:
    std::vector<std::string>& asked_;
};

TEST(QuorinControl, TwoInstancesShareTheProcessWideState) {
    std::vector<std::string> asked;
    // Clock and opener go in before any control call, so no call here reaches a real port or waits
    // in real time.
    quorin::link::setClock(std::make_shared<kxserial::VirtualClock>());
    quorin::link::setPortOpener(std::make_shared<NoPorts>(asked));
    kxauto::DispatchClient first(newControl());
    kxauto::DispatchClient second(newControl());

    // The port chosen through the first instance is the one the second uses.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(first.callInt(quorin_ids::DISPID_SelectedCom, {kxauto::argI2(4)}, &hr), 0);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(second.callInt(quorin_ids::DISPID_SetComPort, {}, &hr), 9);
    ASSERT_EQ(hr, S_OK);
    // The number 4 became the name "COM4:", and the two calls together asked for a port just once.
    EXPECT_EQ(asked, std::vector<std::string>{"COM4:"});
}

TEST(QuorinModule, CanUnloadOnlyWithoutLiveObjectsOrLocks) {
    // This holds only if earlier tests in the process released all their objects.
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_OK);
    IDispatch* ctrl = newControl();
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_FALSE);
    ctrl->Release();
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_OK);

    IClassFactory* pages = factoryFor(quorin_ids::CLSID_QuorinPropPage);
    void* page = nullptr;
    ASSERT_EQ(pages->CreateInstance(nullptr, IID_IUnknown, &page), S_OK);
    // A property page object counts as well, not just a control.
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_FALSE);
    static_cast<IUnknown*>(page)->Release();
    // The factory pointer is still held here, so a factory by itself does not keep the library
    // loaded.
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_OK);

    pages->LockServer(1);
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_FALSE);
    // Each lock needs its own unlock, or later unload queries in this process would answer
    // S_FALSE.
    pages->LockServer(0);
    EXPECT_EQ(quorin::shell::canUnloadNow(), S_OK);
}

TEST(QuorinControl, DrawsAWhiteFaceWithAnInscribedEllipse) {
    // The image is one pixel wider and taller than the 40 by 20 bounds, which cover columns 0 to
    // 39 and rows 0 to 19. Pixel (40, 20) therefore shows whether the fill strays.
    QImage image(41, 21, QImage::Format_RGB32);
    // Red is neither the face nor the pen colour, so a pixel left alone can be told from a drawn
    // one.
    image.fill(Qt::red);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        CQuorinCtrl::OnDraw(painter, QRect(0, 0, 40, 20));
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));     // corner: filled, outside the ellipse
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 255));   // centre: the default brush is empty
    EXPECT_EQ(image.pixel(20, 0), qRgb(0, 0, 0));          // top of the ellipse, current pen
    EXPECT_EQ(image.pixel(0, 10), qRgb(0, 0, 0));          // its left end
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 0, 0));       // outside the bounds: untouched
}

}  // namespace
