// Korvexa: the main window is the start-up form; its Load is the program's entry.
#include <QApplication>

#include "korvexa/shell/form1.h"
#include "korvexa/shell/form17.h"
#include "korvexa/shell/frmsplash.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvexa"));
    QApplication::setOrganizationName(QStringLiteral("Tellmar Electronics"));
    // The program cannot work without its communication control.
    if (!korvexa::ensureQuorin()) return 1;
    korvexa::form1& main = korvexa::theform1();
    main.show();
    // A splash still up stays in front of the main window until it closes.
    if (kx::isLoaded<korvexa::frmSplash>() && korvexa::thefrmSplash().Visible())
        korvexa::thefrmSplash().raise();
    return app.exec();
}
