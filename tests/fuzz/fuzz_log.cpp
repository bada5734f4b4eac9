// A log file opened for playback and then exported as comma-delimited text,
// under a name ending in .kxl (no supported-parameter record in its header) and
// under another name.
#include <QLabel>

#include "korvexa/files/log/log_reader.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/model/log_state.h"
#include "tests/fuzz/fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kxfuzz::Program& p = kxfuzz::program();
    korvexa::form1& f = korvexa::theform1();
    korvexa::PlaybackMode = true;
    for (const QString& name : {QStringLiteral("fuzz.kxl"), QStringLiteral("fuzz.log")}) {
        p.clearUi();
        const QString log = p.write(name, data, size);
        korvexa::playfile = log;
        korvexa::OpenFile(log);
        f.lbllogname->setText(name);
        korvexa::theForm6().CommonDialog1.FileTitle = name;
        p.ui->answerFileDialog(QStringLiteral("*.csv"), p.path(QStringLiteral("fuzz.csv")));
        f.mnuLogToComma_Click();
    }
    return 0;
}
