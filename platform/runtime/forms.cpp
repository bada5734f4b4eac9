#include "platform/runtime/forms.h"

#include "platform/runtime/textfile.h"
#include "platform/runtime/ui_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kx {

namespace {
struct Loaded {
    Form* form;
    std::function<void()> forget;
};
std::vector<Loaded>& registry() {
    static std::vector<Loaded> r;
    return r;
}

// The program's active form (see activeForm).
Form*& lastActivated() {
    static Form* form = nullptr;
    return form;
}

// Watches the window activations of every loaded form.
class ActivationWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) {
            if (Form* form = dynamic_cast<Form*>(watched)) noteWindowActivation(form);
        }
        return false;
    }
};

QObject* activationWatcher() {
    static QObject* watcher = new ActivationWatcher;  // lives as long as the process
    return watcher;
}
}  // namespace

Form::~Form() {
    if (lastActivated() == this) lastActivated() = nullptr;
    detail::unregisterLoaded(this);
}

QWidget* Form::widget() { return dynamic_cast<QWidget*>(this); }
const QWidget* Form::widget() const { return dynamic_cast<const QWidget*>(this); }

void Form::Show(int modal) {
    QWidget* w = widget();
    // After the end nothing comes on screen again (and no modal loop starts).
    if (!w || programEnding()) return;
    if (modal) {
        HandlerScope scope(this);
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        };
        {
            Depth inShow(modalDepth_);
            ui().showModal(w);
        }
        afterModal();
    } else {
        w->show();
    }
}

void Form::Hide() {
    if (QWidget* w = widget()) w->hide();
}

bool Form::Visible() const {
    const QWidget* w = widget();
    return w && !w->isHidden();
}

bool Form::takeActivation() {
    const bool due = activationDue_;
    activationDue_ = false;
    return due;
}

Form* activeForm() { return lastActivated(); }

void noteWindowActivation(Form* form) {
    if (!form || form->unloaded_) return;
    form->activationDue_ = lastActivated() != form;
    lastActivated() = form;
}

namespace {
// The forms of the handler scopes open, innermost last.
std::vector<Form*>& runningForms() {
    static std::vector<Form*> forms;
    return forms;
}
}  // namespace

Form* runningForm() { return runningForms().empty() ? nullptr : runningForms().back(); }

HandlerScope::HandlerScope(Form* form) : form_(form) {
    if (!form_) return;
    ++form_->handlerDepth_;
    runningForms().push_back(form_);
}

HandlerScope::~HandlerScope() {
    if (!form_) return;
    // Scopes close in the reverse order of their opening.
    if (!runningForms().empty() && runningForms().back() == form_) runningForms().pop_back();
    if (--form_->handlerDepth_ == 0 && form_->deletePending_) finishDeferredUnload(form_);
}

namespace detail {

void registerLoaded(Form* form, const std::type_info&, std::function<void()> forget) {
    registry().push_back({form, std::move(forget)});
    if (QWidget* w = form->widget()) w->installEventFilter(activationWatcher());
}

void unregisterLoaded(Form* form) {
    auto& r = registry();
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it->form == form) {
            auto forget = std::move(it->forget);
            r.erase(it);
            if (forget) forget();
            return;
        }
    }
}

void runLoad(Form* form) {
    if (programEnding()) {
        // A reference from a handler still unwinding after End: the program
        // does not come back to life, the caller gets an object never loaded.
        form->unloaded_ = true;
        form->standIn_ = true;
        return;
    }
    HandlerScope scope(form);
    form->Form_Load();
}

}  // namespace detail

std::vector<Form*> loadedForms() {
    std::vector<Form*> out;
    for (const auto& l : registry())
        if (!l.form->unloaded()) out.push_back(l.form);
    return out;
}

bool unloadFormObject(Form* form, const std::type_info&) {
    if (!form || form->unloaded_) return true;
    int cancel = 0;
    {
        HandlerScope scope(form);
        form->Form_Unload(cancel);
    }
    if (cancel) return false;
    form->unloaded_ = true;
    if (lastActivated() == form) lastActivated() = nullptr;
    if (QWidget* w = form->widget()) w->hide();
    // Forget it now: the next reference loads a fresh form.
    detail::unregisterLoaded(form);
    form->deletePending_ = true;
    if (form->handlerDepth_ == 0) finishDeferredUnload(form);
    return true;
}

void finishDeferredUnload(Form* form) {
    form->deletePending_ = false;
    if (QObject* o = dynamic_cast<QObject*>(form)) {
        // Deleted once control is back in the event loop, after every
        // handler now on the stack has returned.
        o->deleteLater();
    } else {
        delete form;
    }
}

// ------------------------------------------------------------------- End

namespace {
bool& endingFlag() {
    static bool ending = false;
    return ending;
}
std::map<int, std::function<void()>>& endHooks() {
    static std::map<int, std::function<void()>> hooks;
    return hooks;
}
int& nextHookId() {
    static int id = 1;
    return id;
}
}  // namespace

void End() {
    if (endingFlag()) return;
    endingFlag() = true;
    // Latest registered first.
    auto hooks = endHooks();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            if (it->second) it->second();
        } catch (...) {
            // Ending goes on whatever a hook does.
        }
    }
    closeAllTextFiles();
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

bool programEnding() { return endingFlag(); }

int addEndHook(std::function<void()> hook) {
    const int id = nextHookId()++;
    endHooks()[id] = std::move(hook);
    return id;
}

void removeEndHook(int id) { endHooks().erase(id); }

void discardAllForms() {
    // Deleting a form forgets it (and any form among its children).
    while (!registry().empty()) {
        Form* form = registry().back().form;
        form->unloaded_ = true;
        if (QWidget* w = form->widget()) w->hide();
        delete form;
    }
    lastActivated() = nullptr;
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void resetProgramEnd() {
    const bool ended = endingFlag();
    endingFlag() = false;
    // End asked the application's event loop to quit, and until that loop
    // runs again every event loop started (a modal box's) returns at once:
    // one run of it, ended at once, takes the request back.
    if (ended && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    std::vector<Form*> standIns;
    for (const auto& l : registry())
        if (l.form->standIn_) standIns.push_back(l.form);
    for (Form* form : standIns) {
        detail::unregisterLoaded(form);
        form->deletePending_ = true;
        if (form->handlerDepth_ == 0) finishDeferredUnload(form);
    }
}

}  // namespace kx
