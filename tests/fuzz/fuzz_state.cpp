// The state file Korvexa.KXD: read at start-up (the first input of a process
// is written before the program starts) and on the first connect of a run,
// which loads the configuration it names when that configuration's VIN is the
// car's. The car on COM1 is kxsim's default; the program folder holds a
// configuration made for it, car.kxc.
#include <QByteArray>
#include <QDir>

#include "korvexa/connection/connection_state.h"
#include "korvexa/shell/form1.h"
#include "tests/fuzz/fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kxfuzz::Program& p = kxfuzz::program(&bytes);
    p.clearUi();
    p.write(QStringLiteral("Korvexa.KXD"), data, size);
    korvexa::form1& f = korvexa::theform1();
    korvexa::connectedonce = false;
    f.CFGfile.clear();
    // A relative path in the state file names a file of the program folder
    // while the connect reads it (the fuzzer's own paths stay as they were).
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(p.home);
    f.unconnected_DblClick();
    f.connected_DblClick();
    QDir::setCurrent(cwd);
    return 0;
}
