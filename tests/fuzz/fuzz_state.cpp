// The state file Korvexa.KXD, whatever it holds: the program starts on it (the
// first input of a process is written before the program starts; each later
// one ends the program and starts it again), and the start-up must run to its
// end. Then a connect to the car on COM1 (kxsim's default) must succeed; the
// first connect of a run reads the state file again and loads the
// configuration it names when that configuration's VIN is the car's. The
// program folder holds a configuration made for the car, car.kxc.
#include <QByteArray>
#include <QDir>
#include <QLabel>

#include <cstdio>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/twips.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kxfuzz::Program& p = kxfuzz::program(&bytes);
    if (started) {
        p.clearUi();
        p.write(QStringLiteral("Korvexa.KXD"), data, size);
        p.restart();
    }
    started = true;
    korvexa::form1& f = korvexa::theform1();

    // Start-up ran to its end: the window is laid out for the screen and the
    // pages carry their placeholders.
    KX_FUZZ_CHECK(noErrorBox(p));
    KX_FUZZ_CHECK(kx::twipsWidth(&f) == 15360);
    KX_FUZZ_CHECK(f.Label9[16]->text() == QStringLiteral("Press (F8) to connect"));
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("NO"));

    // A relative path in the state file names a file of the program folder
    // while the connect reads it (the fuzzer's own paths stay as they were).
    p.clearUi();
    korvexa::connectedonce = false;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(p.home);
    f.unconnected_DblClick();
    QDir::setCurrent(cwd);
    KX_FUZZ_CHECK(noErrorBox(p));
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("YES"));
    KX_FUZZ_CHECK(f.lblVIN->text() == QString::fromLatin1(kxfuzz::kCarVin));
    KX_FUZZ_CHECK(korvexa::theForm15().isHidden());
    f.connected_DblClick();
    KX_FUZZ_CHECK(f.lblyesno->text() == QStringLiteral("NO"));
    return 0;
}
