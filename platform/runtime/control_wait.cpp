#include "platform/runtime/control_wait.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "platform/runtime/ui_services.h"

namespace kx {

namespace {
// The program's windows belong to the thread of its application object.
bool onWindowThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

ControlWaitCue::ControlWaitCue() : replaced_(kxauto::setCallWaitListener(this)) {}

ControlWaitCue::~ControlWaitCue() {
    callWaitOver();
    if (kxauto::callWaitListener() == this) kxauto::setCallWaitListener(replaced_);
}

void ControlWaitCue::callWaiting(uint64_t waitedMs) {
    if (!onWindowThread()) return;
    if (!showing_) {
        showing_ = true;
        previousPointer_ = ui().mousePointer();
        // A program that shows the hourglass itself keeps it.
        pointerSet_ = previousPointer_ != vbHourglass;
        if (pointerSet_) ui().setMousePointer(vbHourglass);
    }
    if (action_ && !actionDone_ && waitedMs >= actionAfterMs_) {
        actionDone_ = true;
        action_();
    }
    keepWindowsPainted();
}

void ControlWaitCue::callWaitOver() {
    actionDone_ = false;
    if (!showing_) return;
    showing_ = false;
    putPointerBack();
}

void ControlWaitCue::setWaitAction(uint64_t afterMs, std::function<void()> action) {
    actionAfterMs_ = afterMs;
    action_ = std::move(action);
    actionDone_ = false;
}

void ControlWaitCue::putPointerBack() {
    if (pointerSet_ && ui().mousePointer() == vbHourglass) ui().setMousePointer(previousPointer_);
    pointerSet_ = false;
}

void keepWindowsPainted() {
    if (!onWindowThread()) return;
    // The repaints already asked for (values set just before the call), and
    // nothing else of what is posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    // Each window's image back on screen, over whatever covered it meanwhile.
    // The windows are found from the window system's list, which holds only
    // the created ones: QApplication::topLevelWidgets walks every widget of
    // the process, some thousands, at each turn of a wait.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->handle()) continue;
        QWidget* w = QWidget::find(window->winId());
        if (!w || w->windowHandle() != window || !w->isVisible()) continue;
        QBackingStore* store = w->backingStore();
        if (!store || !window->isExposed()) continue;
        store->flush(QRegion(0, 0, w->width(), w->height()), window);
    }
}

}  // namespace kx
