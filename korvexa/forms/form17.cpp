/*
 * Creates the Quorin control while Form17 loads and keeps the client and the outcome on the form
 * for later callers. Form_Load stores the result code and the reason; Quorin1() hands out the
 * client that came of it, possibly an empty one, and ensureQuorin() words its message from the
 * stored outcome. A factory has to be set before the form loads to affect that load.
 */
#include "korvexa/forms/form17.h"

#include <QCoreApplication>
#include <QDir>

#include "common/quorin_ids.h"
#include "platform/runtime/ui_services.h"

namespace korvexa {

namespace {
// Built on the first call, so it can be set at any point of start-up; it begins empty, which sends
// Form_Load to the registry.
QuorinFactory& factory() {
    static QuorinFactory f;
    return f;
}
}  // namespace

void setQuorinFactory(QuorinFactory f) { factory() = std::move(f); }

Form17::Form17() { setObjectName(QStringLiteral("Form17")); }

void Form17::Form_Load() {
    std::string why;
    if (factory())
        createResult = factory()(Quorin1);
    else
        createResult = kxauto::createInstance(quorin_ids::CLSID_Quorin, Quorin1, &why);
    createFailure = QString::fromStdString(why);
    // ensureQuorin() judges by the client alone, so whatever a failed creation left in it is
    // dropped.
    if (FAILED(createResult)) Quorin1 = kxauto::DispatchClient();
    else waitCue = std::make_unique<kx::ControlWaitCue>();
}

Form17& theForm17() { return kx::formInstance<Form17>(); }

const kxauto::DispatchClient& Quorin1() { return theForm17().Quorin1; }

bool ensureQuorin() {
    // Fetching the form may load it and so run the creation; after a failure nothing here tries
    // again.
    Form17& f = theForm17();
    if (f.Quorin1) return true;
    const QString lib =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorin.so"));
    QString text;
    if (f.createResult == REGDB_E_READREGDB) {
        // A registration into a file that cannot be read fails too: the file
        // goes first, or another one is named.
        const QString failure = f.createFailure.isEmpty() ? QStringLiteral("the registry cannot be read")
                                                          : f.createFailure;
        text = QStringLiteral("The Quorin control cannot be found: ") + failure + QStringLiteral(".\n\n");
        text += qEnvironmentVariableIsEmpty("KX_REGISTRY")
                    ? QStringLiteral("Remove or rename that file, then register the control with:")
                    : QStringLiteral("Name a registry file of your own in KX_REGISTRY (or unset it), then "
                                     "register the control with:");
    } else {
        // A success code gets here when the client came back empty all the same; it is reported as
        // not registered.
        if (f.createResult == REGDB_E_CLASSNOTREG || SUCCEEDED(f.createResult))
            text = QStringLiteral("The Quorin control is not registered.");
        else
            text = QStringLiteral("The Quorin control is registered, but its library cannot be loaded.");
        // The file and the reason, as a sentence of their own.
        if (!f.createFailure.isEmpty())
            text += QStringLiteral("\n\n") + f.createFailure.left(1).toUpper() + f.createFailure.mid(1) +
                    QLatin1Char('.');
        text += QStringLiteral("\n\nRegister it with:");
    }
    text += QStringLiteral("\n\n    quorin-regsvr ") + lib + QStringLiteral("\n\nand start Korvexa\u00AE again.");
    kx::ui().msgBox(text, kx::vbOKOnly | kx::vbCritical, QStringLiteral("Korvexa\u00AE"));
    return false;
}

}  // namespace korvexa
