#include "korvexa/model/shell_state.h"

namespace korvexa {

bool pageselect = false;
bool skipsplash = false;
bool aboutmode = false;
bool tabmousedown = false;
QString lastLOGfile;

}  // namespace korvexa

#include "platform/runtime/folders.h"

namespace korvexa {

QString appHelpFile;

QString programHelpFile() {
    // The page is found where the shipped files are; the help file name keeps
    // its own extension, which the help display maps to the page.
    QString page = kx::programFile(QStringLiteral("Korvexa.html"));
    page.chop(5);
    return page + QStringLiteral(".hlp");
}

}  // namespace korvexa
