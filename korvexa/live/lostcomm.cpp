// The lost-communication stop of the live passes.
#include <QLabel>

#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/live/live_passes.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"

namespace korvexa {

void lostcomm() {
    form1& f = theform1();
    haltflag = true;
    // A recording ends here, on whole entries, and its lock is lifted:
    // whatever the dialog leads to (Retry, playback, the end of the program),
    // the log is complete. First, so that the lost-communication state below
    // is what the window shows.
    endRecording();
    connection = Connection::Lost;
    showLostCommunication(f);
    Form21& dialog = theForm21();
    dialog.Label1->setText(QStringLiteral("Lost Communication With Vehicle"));
    dialog.Hide();
    dialog.Show(1);
}

}  // namespace korvexa
