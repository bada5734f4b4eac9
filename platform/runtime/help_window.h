// The in-program help window: an HTML help page with one anchor per help
// context identifier ("ctx10", "ctx40", ...). The real UI service opens it
// for ShowHelp; it is one window reused for every topic.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QKeyEvent;
class QTextBrowser;

namespace kx {

// The anchor name of a context: "ctx" + id.
QString helpAnchor(int context);
// file:///...page.html#ctx<id>; a file name given as ".hlp" is taken as the
// ".html" page of the same base name beside it.
QUrl helpUrl(const QString& helpFile, int context);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the topic; a missing page shows a short "not found" text.
    void showTopic(const QString& helpFile, int context);
    // Brings the window up with the keyboard focus in its page. Opened while
    // a modal window is open, it belongs to that window, whose modality then
    // leaves it usable.
    void bringUp();
    QUrl currentUrl() const;
    QTextBrowser* browser() const { return browser_; }

    // The one window the real UI service uses (created on first use).
    static HelpWindow* shared();

protected:
    // Escape closes the window, as it closes the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override;
    // Gone while active, it hands the activation back to the window it was
    // opened from, so the keys go on to it.
    void hideEvent(QHideEvent* event) override;

private:
    QTextBrowser* browser_;
    QPointer<QWidget> openedFrom_;
};

}  // namespace kx
