// The state file Korvexa.KXD, whatever it holds, read as the start-up reads it
// and then by the first connect to the car on COM1 (kxsim's default), which
// loads the configuration it names when that configuration's VIN is the car's.
// The program folder holds a configuration made for the car, car.kxc. The
// program starts once; before each input it is given what a start gives the
// first connect (no vehicle known, no catalogue), and the connect must
// succeed.
#include <QByteArray>
#include <QDir>
#include <QLabel>

#include <cstdio>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_program.h"

namespace {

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
    const kxfuzz::Program& p = kxfuzz::program();
    korvexa::form1& f = korvexa::theform1();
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
    p.clearUi();
    return 0;
}
