#include "platform/runtime/help_window.h"

#include "platform/runtime/forms.h"
#include "platform/runtime/twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

namespace kx {

QString helpAnchor(int context) { return QStringLiteral("ctx%1").arg(context); }

QUrl helpUrl(const QString& helpFile, int context) {
    QString file = helpFile;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.endsWith(QStringLiteral(".hlp"), Qt::CaseInsensitive)) {
        file.chop(4);
        file += QStringLiteral(".html");
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (context > 0) url.setFragment(helpAnchor(context));
    return url;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Korvexa\u00AE Help"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 480);
    // Centred like every window of the program.
    centreOnScreen(this);
}

void HelpWindow::showTopic(const QString& helpFile, int context) {
    const QUrl url = helpUrl(helpFile, context);
    if (!QFileInfo::exists(url.toLocalFile())) {
        browser_->setPlainText(QStringLiteral("The help page %1 was not found.")
                                   .arg(url.toLocalFile()));
        return;
    }
    browser_->setSource(url);
    if (context > 0) browser_->scrollToAnchor(helpAnchor(context));
}

void HelpWindow::bringUp() {
    // A window is reachable under a modal window only when it belongs to it:
    // the help asked for from a dialog belongs to that dialog, the help asked
    // for from the main window to no window.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == this) modal = nullptr;
    // Closed, it hands the activation back to the window it was asked for
    // from: the modal one, or the one whose handler asks (a window just
    // shown or clicked may not have been made the active one yet).
    if (QApplication::activeWindow() != this) {
        Form* asking = runningForm();
        QWidget* askingWidget = asking ? asking->widget() : nullptr;
        if (modal) openedFrom_ = modal->window();
        else if (askingWidget && askingWidget->isVisible()) openedFrom_ = askingWidget->window();
        else openedFrom_ = QApplication::activeWindow();
    }
    show();
    // Set once shown: the window system then takes the window out of the
    // modal window's block at once, also when it was blocked while hidden.
    windowHandle()->setTransientParent(modal ? modal->window()->windowHandle() : nullptr);
    raise();
    activateWindow();
    browser_->setFocus(Qt::OtherFocusReason);
}

QUrl HelpWindow::currentUrl() const { return browser_->source(); }

void HelpWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding has already taken the activation from it: no other window has it.
    const QWidget* active = QApplication::activeWindow();
    const bool wasActive = active == nullptr || active == this;
    QWidget* back = openedFrom_;
    openedFrom_ = nullptr;
    if (wasActive && back && back->isVisible()) back->activateWindow();
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
QPointer<HelpWindow>& sharedWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

// The window goes with the application object, not after it.
void deleteSharedWindow() { delete sharedWindow().data(); }
}  // namespace

HelpWindow* HelpWindow::shared() {
    QPointer<HelpWindow>& window = sharedWindow();
    if (!window) {
        static const bool registered = [] {
            qAddPostRoutine(deleteSharedWindow);
            return true;
        }();
        (void)registered;
        window = new HelpWindow();
    }
    return window;
}

}  // namespace kx
