/*
 * Turns the selected row of a parameter table into a help window. The Command8 button and the two
 * help menu handlers lead to tableRowHelp, which works out grid and row from the page on show,
 * helpndx and tablerow, and hands the item's code and caption to showitemhelp. That queries the
 * database through the data control of theForm19 and, once a text is settled, fills and shows
 * theForm13.
 */
#include "korvexa/catalogue/item_help.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// Raised for a record without text, so that it takes the same catch path as a database error.
constexpr int kErrInvalidUseOfNull = 94;

void noHelpFile() {
    kx::ui().msgBox(QStringLiteral("Help file not installed"), kx::vbOKOnly, QStringLiteral("No help file found"));
}

}  // namespace

// ---- Form13 ---------------------------------------------------------------------

Form13::Form13() {
    setObjectName(QStringLiteral("Form13"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    kx::setTwipsGeometry(this, 0, 0, 7470, 3195);
    // Freezes the size just set, so it has to follow setTwipsGeometry.
    setFixedSize(size());
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    kx::setTwipsGeometry(Text1, 120, 240, 7215, 2415);
    // Without tracking, Qt reports moves only while a button is held. The viewport, not the text
    // edit itself, receives them, so the filter sits there.
    Text1->viewport()->setMouseTracking(true);
    Text1->viewport()->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    kx::setTwipsGeometry(Command1, 3000, 2760, 1215, 375);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] {
        kx::HandlerScope scope(this);
        kx::guard([this] { Command1_Click(); });
    });
}

bool Form13::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1->viewport() && event->type() == QEvent::MouseMove) {
        kx::HandlerScope scope(this);
        kx::guard([this] { Text1_MouseMove(); });
    }
    return QDialog::eventFilter(watched, event);
}

// Escape and the title bar's close button arrive here too; the base version is not called, so they
// unload the window as OK does instead of just hiding it.
void Form13::reject() {
    kx::HandlerScope scope(this);
    kx::guard([this] { Command1_Click(); });
}

void Form13::Command1_Click() {
    kx::trap(QStringLiteral("13 - 1 - "), [] { kx::unloadForm<Form13>(); }, kx::ErrorText::NumberOnly);
}

void Form13::Text1_MouseMove() {
    kx::trap(QStringLiteral("13 - 2 - "), [this] { Command1->setFocus(); }, kx::ErrorText::NumberOnly);
}

Form13& theForm13() { return kx::formInstance<Form13>(); }
Form19& theForm19() { return kx::formInstance<Form19>(); }

// ---- the lookup -------------------------------------------------------------------

QString itemHelpDatabasePath() { return kx::programFile(QStringLiteral("main.kxh")); }

// The window is not touched until the lookup has succeeded: after a failure, a help window already
// open keeps its earlier caption and text.
void showitemhelp(const QString& code, const QString& caption) {
    kx::DataControl& data = theForm19().Data2;
    QString text;
    try {
        data.DatabaseName = itemHelpDatabasePath();
        data.setRecordSource(QStringLiteral("SELECT * FROM [Korvexa Help] WHERE [PID] = ?"), {code});
        data.Refresh();
        if (data.recordset().RecordCount() == 0) {
            text = QStringLiteral("Help Not Yet Available");
        } else {
            const QVariant field = data.recordset().Fields(QStringLiteral("Scan Tool Definition"));
            if (!field.isValid() || field.isNull() || field.toString().isEmpty()) kx::raise(kErrInvalidUseOfNull);
            text = field.toString();
        }
    } catch (const kx::VbError&) {
        noHelpFile();
        return;
    }
    Form13& window = theForm13();
    window.setWindowTitle(caption);
    window.Text1->setPlainText(text);
    // Centred on the main window.
    if (kx::isLoaded<form1>()) {
        // The frame rectangle includes the title bar, and move() places the frame as well, so the
        // two agree.
        QRect r = window.frameGeometry();
        r.moveCenter(theform1().frameGeometry().center());
        window.move(r.topLeft());
    }
    window.Show();
}

namespace {

// The help of the selected row of the table page on show: grid helpndx (a
// grid of another page counts as the same side of this page), grid row
// tablerow (a row outside 0-12 counts as 0). tablerow keeps its value.
void tableRowHelp(form1& f) {
    const std::optional<int> page = tablePageIndex(f.SSTab3->Tab());
    if (!page) return;
    // Each page owns two neighbouring grids, the even one being the default. On page 2 with
    // helpndx at grid 7, 4 + 7 % 2 gives grid 5.
    int grid = 2 * *page;
    if (const std::optional<int> g = tableGridIndex(f.helpndx)) grid += *g % 2;
    const int row = tableGridRow(tablerow);
    const ItemRef item = *ItemRef::tableGrid(grid, row);
    showitemhelp(item.code(), tableGrid(f, grid)->TextMatrix(row, 0));
}

}  // namespace

void form1::Command8_Click(int) { tableRowHelp(*this); }

void form1::mnuHelp2_Click() {
    kx::trap(QStringLiteral("40a - "), [this] {
        if (SSTab1->Tab() != 1) return;
        // Tested before the lookup, so a missing file is reported without the data control being
        // asked to open it.
        if (!QFileInfo(itemHelpDatabasePath()).isFile()) return noHelpFile();
        tableRowHelp(*this);
    });
}

void form1::mnuItemHelp_Click() { mnuHelp2_Click(); }

}  // namespace korvexa
