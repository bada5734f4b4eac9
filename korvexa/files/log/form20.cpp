#include "korvexa/files/log/form20.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "korvexa/files/log/playback.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

Form20::Form20() {
    setObjectName(QStringLiteral("Form20"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    kx::setTwipsGeometry(this, 0, 0, 4680, 1905);
    setFixedSize(size());
    kx::centreOnScreen(this);
    Label1 = new QLabel(
        QStringLiteral("You are about to switch from Realtime to Playback.  Do you wish to continue?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    Label1->setFont(bold);
    kx::setTwipsGeometry(Label1, 240, 240, 4200, 840);
    auto button = [this](const char* name, const QString& caption, double left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        kx::setTwipsGeometry(b, left, 1320, 855, 375);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("Yes"), 375);
    Command2 = button("Command2", QStringLiteral("No"), 3360);
    connect(Command1, &QPushButton::clicked, this, [this] { kx::guard([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { kx::guard([this] { Command2_Click(); }); });
}

// Neither Esc nor the window manager answers the question.
void Form20::reject() {}

void Form20::Command1_Click() {
    kx::HandlerScope scope(this);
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
            switchdeclined = true;
        },
        kx::ErrorText::NumberOnly);
}

Form20& theForm20() { return kx::formInstance<Form20>(); }

}  // namespace korvexa
