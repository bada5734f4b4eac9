// The program's Open Config File command on any file, while connected to the
// car the seeds are made for (kxsim's default): the file dialog names the
// input, written into the program folder; the command loads it onto every page
// or refuses it with its message.
#include <QLabel>

#include "korvexa/forms/form1.h"
#include "tests/fuzz/fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kxfuzz::Program& p = kxfuzz::program();
    korvexa::form1& f = korvexa::theform1();
    p.clearUi();
    if (f.lblyesno->text() != QStringLiteral("YES")) f.unconnected_DblClick();
    p.clearUi();
    p.ui->answerFileDialog(QStringLiteral("*.kxc"), p.write(QStringLiteral("fuzz.kxc"), data, size));
    f.mnuOpenCFG_Click();
    return 0;
}
