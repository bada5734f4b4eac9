/*
 * Asks the user for a VIN and passes it on through the main form's VIN label. Each change of the
 * text is upper-cased, cut to 17 characters and checked by the control, which decides whether the
 * OK button can be used. OK writes the label and then saves the state file; Cancel only hides the
 * dialog. Handlers run inside an error trap, so a failure is reported under the handler's own
 * number.
 */
#include "korvexa/forms/form16.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QValidator>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/quorin_client.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

namespace {
// Typed in place of a VIN, this text enables OK although it has only 6 characters.
const QString kNoVin = QStringLiteral("NO VIN");

// The box takes at most 17 typed characters: an edit that would make the
// text longer is refused. A text an opener sets is not checked here; the
// change handler cuts it (with a beep).
class VinLength : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override { return input.size() > 17 ? Invalid : Acceptable; }
};
}  // namespace

Form16::Form16() {
    kx::makeFixedDialog(this, QStringLiteral("Form16"), QStringLiteral("Enter VIN"), 6000, 2900);
    Label1 = kx::makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Please Enter VIN:"), 120, 120, 5760, 300);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = kx::makeLabel(this, QStringLiteral("Label2"), QStringLiteral("VIN:"), 480, 600, 600, 300);
    VINtxt = new QLineEdit(QStringLiteral("NOT DETECTED"), this);
    VINtxt->setObjectName(QStringLiteral("VINtxt"));
    kx::setTwipsGeometry(VINtxt, 1140, 570, 3600, 360);
    // The line edit does not take ownership of a validator, so it is made the parent to have it
    // deleted along.
    VINtxt->setValidator(new VinLength(VINtxt));
    Label3 = kx::makeLabel(this, QStringLiteral("Label3"),
                           QStringLiteral("This is required for vehicle specific scaling.  If skipped, some "
                                          "parameters my be scaled incorrectly."),
                           240, 1080, 5520, 600);
    Label3->setWordWrap(true);
    OK = kx::makeButton(this, QStringLiteral("OK"), QStringLiteral("Connect Using VIN"), 240, 1920, 2600, 450);
    OK->setDefault(true);
    // The starting text has 12 characters and is no VIN. The change handler is connected further
    // down and does not run for it, so the button is disabled here.
    OK->setEnabled(false);
    Cancel = kx::makeButton(this, QStringLiteral("Cancel"), QStringLiteral("Connect Without Using VIN"), 3120, 1920,
                            2640, 450);

    // Each connection keeps its own copy of this lambda, so it may outlive the constructor.
    auto run = [this](void (Form16::*h)()) {
        kx::HandlerScope scope(this);
        kx::guard([this, h] { (this->*h)(); });
    };
    connect(VINtxt, &QLineEdit::textChanged, this, [run] { run(&Form16::VINtxt_Change); });
    connect(OK, &QPushButton::clicked, this, [run] { run(&Form16::OK_Click); });
    connect(Cancel, &QPushButton::clicked, this, [run] { run(&Form16::Cancel_Click); });
}

// Escape ends up here and is treated as Cancel, with the same error handling.
void Form16::reject() {
    kx::HandlerScope scope(this);
    kx::guard([this] { Cancel_Click(); });
}

// Runs on every edit and whenever an opener sets the text. The handler's own
// rewrites of the text do not raise it again, so each change checks the VIN once.
void Form16::VINtxt_Change() {
    kx::trap(
        QStringLiteral("16 - 3 - "),
        [this] {
            const QSignalBlocker block(VINtxt);
            QString text = VINtxt->text().toUpper();
            VINtxt->setText(text);
            // The cursor goes to the end after each change, also when the edit was in the middle
            // of the text.
            VINtxt->setCursorPosition(int(text.size()));
            if (text == kNoVin) OK->setEnabled(true);
            if (text.size() > 17) {
                kx::ui().beep();
                // The cut text goes on through the checks below: 20 characters become the first
                // 17, which are then checked as a VIN.
                text = text.left(17);
                VINtxt->setText(text);
                VINtxt->setCursorPosition(int(text.size()));
            }
            // Anything shorter than 17 characters cannot be a whole VIN, so the control is not
            // asked about it.
            if (text != kNoVin && text.size() <= 16) {
                OK->setEnabled(false);
                return;
            }
            quorinClient().GetVINfromVB(text);
            const int32_t second = quorinClient().GetVINfromVB(text);
            // The result of the second call decides: 0 enables OK, anything else disables it,
            // except for NO VIN, which is accepted whatever the result.
            OK->setEnabled(!(second != 0 && text != kNoVin));
        },
        kx::ErrorText::NumberOnly);
}

void Form16::OK_Click() {
    kx::trap(
        QStringLiteral("16 - 2 - "),
        [this] {
            form1& f = theform1();
            f.lblVIN->setText(VINtxt->text());
            // The label gets a 17-character substitute instead of the words NO VIN, so its readers
            // still find a text of full VIN length.
            if (VINtxt->text() == kNoVin) f.lblVIN->setText(QStringLiteral("1G1F000F0W0000000"));
            f.setWindowTitle(kStandardTitle);
            Hide();
            // Comes last, once the label holds the final VIN.
            savestatefile();
        },
        kx::ErrorText::NumberOnly);
}

// The VIN label, the window title and the state file stay as they were.
void Form16::Cancel_Click() {
    kx::trap(QStringLiteral("16 - 1 - "), [this] { Hide(); }, kx::ErrorText::NumberOnly);
}

Form16& theForm16() { return kx::formInstance<Form16>(); }

}  // namespace korvexa
