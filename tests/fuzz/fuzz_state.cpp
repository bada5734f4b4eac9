// The state file Korvexa.KXD, whatever it holds, read as the start-up reads it
// and then by the first connect to the car, which loads the configuration it
// names when that configuration's VIN is the car's. The program folder holds a
// configuration made for the car, car.kxc. The program starts once; before
// each input it is given what a start gives the first connect (no vehicle
// known, no catalogue), and the connect must succeed.
//
// The car is the program's test fake of the control: it gives the car's VIN
// and a catalogue of one parameter at no cost. What the connect does with the
// state file comes before the scan and does not depend on what the scan
// finds, and a scan of the simulated car took a third of each input.
#include <QByteArray>
#include <QDir>
#include <QLabel>

#include <cstdio>

#include "common/quorin_ids.h"
#include "korvexa/files/config/config_commands.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_program.h"
#include "tests/support/fake_quorin.h"

namespace {

using namespace quorin_ids;

// The scan tool on COM1 (family 1) with the car behind it.
kxtest::FakeQuorin& car() {
    static kxtest::FakeQuorin* const q = [] {
        auto* f = new kxtest::FakeQuorin;
        f->setResult(DISPID_GetComPort, 256);
        f->setResult(DISPID_SetComPort, 0x101);
        f->setIdentification(kxtest::identification(12, 1, 1, 0, 5, 8, 1, 2));
        f->setHandler(DISPID_GetVIN, [](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {QString::fromLatin1(kxfuzz::kCarVin).toStdU16String()});
            return kxauto::MethodResult{0, S_OK};
        });
        // Engine Speed (code, category word, name, unit, value, raw value),
        // then the unwritten rest of the list.
        f->setHandler(DISPID_GetSupported, [](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {u"17825804", u"1", u"Engine Speed", u"RPM", u"800", u"3200",
                                                    u"", u"", u"", u"", u"", u""});
            return kxauto::MethodResult{1, S_OK};
        });
        return f;
    }();
    return *q;
}

// No run-time error was reported since the last clearUi.
bool noErrorBox(const kxfuzz::Program& p) {
    for (const kx::UiCall& c : p.ui->callsOf(kx::UiCallKind::MsgBox))
        if (c.title == QStringLiteral("Korvexa\u00AE Error")) {
            std::fprintf(stderr, "%s\n", c.text.toLocal8Bit().constData());
            return false;
        }
    return true;
}

// What the first connect after a start finds: no vehicle known, no
// catalogue, no change to save.
void asStarted(korvexa::form1& f) {
    korvexa::connectedonce = false;
    korvexa::globVIN.clear();
    f.lblVIN->setText(QStringLiteral("NOT DETECTED"));
    for (auto& row : korvexa::supportedarr)
        for (QString& cell : row) cell.clear();
    korvexa::pidcnt = 0;
    korvexa::cfgchanged = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kxfuzz::Program& p = kxfuzz::program([](kxauto::DispatchClient& out) {
        out = car().client();
        return S_OK;
    });
    korvexa::form1& f = korvexa::theform1();
    car().clearCalls();
    p.clearUi();
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("NO"));
    asStarted(f);
    p.write(QStringLiteral("Korvexa.KXD"), data, size);

    // A relative path in the state file names a file of the program folder
    // while the start-up and the connect read it (the fuzzer's own paths stay
    // as they were).
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(p.home);
    korvexa::rememberStateFile();
    f.unconnected_DblClick();
    QDir::setCurrent(cwd);
    KX_FUZZ_CHECK(noErrorBox(p));
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("YES"));
    KX_FUZZ_CHECK(f.lblVIN->text() == QString::fromLatin1(kxfuzz::kCarVin));
    KX_FUZZ_CHECK(korvexa::theForm15().isHidden());
    f.connected_DblClick();
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("NO"));
    car().clearCalls();
    p.clearUi();
    return 0;
}
