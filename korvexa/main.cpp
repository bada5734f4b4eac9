// Korvexa: the main window is the start-up form; its Load is the program's entry.
#include <QApplication>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/frmsplash.h"
#include "platform/runtime/forms.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvexa"));
    QApplication::setOrganizationName(QStringLiteral("Tellmar Electronics"));
    // The program cannot work without its communication control.
    if (!korvexa::ensureQuorin()) return 1;
    korvexa::form1& main = korvexa::theform1();
    // The run may already have ended during start-up (Exit Program in the
    // dialog of a failed scan tool search): there is no event loop to enter.
    if (kx::programEnding()) return 0;
    main.show();
    // A splash still up stays in front of the main window until it closes.
    if (kx::isLoaded<korvexa::frmSplash>() && korvexa::thefrmSplash().Visible())
        korvexa::thefrmSplash().raise();
    return app.exec();
}
