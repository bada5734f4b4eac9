/*
 * Asks whether to leave realtime for playback and acts on the answer. Each button's click runs its
 * handler through kx::guard; both handlers hide the form, then Yes passes the log on to
 * switchToPlayback while No only records the refusal in switchdeclined.
 */
#include "korvexa/files/log/form20.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "korvexa/files/log/playback.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

Form20::Form20() {
    // CustomizeWindowHint drops the default title bar hints, so no close button is offered beside
    // Yes and No.
    kx::makeFixedDialog(this, QStringLiteral("Form20"), QString(), 4680, 1905, Qt::Dialog | Qt::CustomizeWindowHint);
    Label1 =
        kx::makeLabel(this, QStringLiteral("Label1"),
                      QStringLiteral("You are about to switch from Realtime to Playback.  Do you wish to continue?"),
                      240, 240, 4200, 840);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    Label1->setFont(bold);
    Command1 = kx::makeButton(this, QStringLiteral("Command1"), QStringLiteral("Yes"), 375, 1320, 855, 375);
    Command2 = kx::makeButton(this, QStringLiteral("Command2"), QStringLiteral("No"), 3360, 1320, 855, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { kx::guard([this] { Command2_Click(); }); });
}

// Neither Esc nor the window manager answers the question.
void Form20::reject() {}

// Has no trap of its own, unlike No: an error from the switch goes up to the guard around the
// click.
void Form20::Command1_Click() {
    kx::HandlerScope scope(this);
    // Copied before hiding, so a later change to the members cannot alter which log is opened.
    const QString path = logPath;
    const QString title = logTitle;
    Hide();
    switchToPlayback(path, title);
}

void Form20::Command2_Click() {
    kx::HandlerScope scope(this);
    kx::trap(
        QStringLiteral("20 - 2 - "),
        [this] {
            // The live data the question interrupted goes on as it was.
            Hide();
            // Set only after Hide has returned.
            switchdeclined = true;
        },
        kx::ErrorText::NumberOnly);
}

Form20& theForm20() { return kx::formInstance<Form20>(); }

}  // namespace korvexa
