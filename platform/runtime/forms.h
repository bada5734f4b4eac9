// Forms loaded on first use, unloaded on request, and the few VB-shaped
// helpers every form needs.
//
// A form is a Qt top-level widget (QMainWindow or QDialog) that also derives
// from kx::Form:
//
//     class Form9 : public QDialog, public kx::Form {
//     public:
//         void Form_Load() override;   // runs once, right after construction
//         double num_gauges = 0;        // public variables live in the form
//     };
//     Form9& theForm9() { return kx::formInstance<Form9>(); }
//
// The first formInstance<F>() constructs the form hidden and runs its
// Form_Load; later calls return the same object until unloadForm<F>(). The
// next reference after an unload constructs a fresh form (design state,
// public variables back to their start values).
//
// After the program has ended (End), a reference to a form that is not loaded
// does not bring it back: it returns a stand-in object of the form, built but
// never loaded (no Form_Load) and never shown, so that a handler still
// unwinding can use it without running anything. isLoaded<F>() stays false.
//
// Activate: a form becomes the program's active form when the window system
// activates it and another of the program's forms (or none) was the active
// one: at its first show, and when focus comes back from another form of the
// program (a dialog or the splash closing). Coming back to the program from
// another application changes nothing: the active form stays the same. Every
// loaded form is watched; a form with an Activate handler calls
// takeActivation() from its event() on QEvent::WindowActivate:
//
//     if (e->type() == QEvent::WindowActivate) {
//         const bool r = QDialog::event(e);
//         if (takeActivation()) Form_Activate();
//         return r;
//     }
//
// Unload hides the form at once and forgets it; the object itself is deleted
// later (deleteLater), and never while one of its handlers is still on the
// stack: handlers that may unload their own form, or run nested event
// processing (delay, modal dialogs, live loops), open a HandlerScope first.
#pragma once

#include <QAction>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <typeinfo>
#include <vector>

namespace kx {

class Form;
bool unloadFormObject(Form* form, const std::type_info& type);
void finishDeferredUnload(Form* form);
namespace detail {
void runLoad(Form* form);
}

class Form {
public:
    virtual ~Form();

    // Load event: runs once after construction, with the form registered, so
    // a reference to the form from inside Load returns this same object.
    virtual void Form_Load() {}
    // QueryUnload/Unload event: set cancel to non-zero to refuse the unload.
    virtual void Form_Unload(int& cancel) { (void)cancel; }

    // The form's own widget (this object as a QWidget).
    QWidget* widget();
    const QWidget* widget() const;

    // Show 0 (modeless) or Show 1 (modal, through ui().showModal, returns
    // when the form is hidden again). After the modal loop has ended, Show 1
    // runs afterModal() before it returns.
    void Show(int modal = 0);
    void Hide();
    // The form's own Visible flag.
    bool Visible() const;
    // True while a modal Show of this form is on the stack (its modal loop
    // runs, or has ended but not yet returned).
    bool inModalShow() const { return modalDepth_ > 0; }

    // True once unloaded: the object only waits for its deletion. Also true
    // of a stand-in built after the end of the program (never loaded).
    bool unloaded() const { return unloaded_; }

    // True (once) when the last window activation of this form made it the
    // program's active form, i.e. its Activate event is due.
    bool takeActivation();

protected:
    // Runs when a modal Show of this form has left its modal loop. A handler
    // that hides its own modal form leaves here what must not run inside
    // that loop: a dialog cannot start a second modal loop of its own while
    // the first is still on the stack.
    virtual void afterModal() {}

private:
    friend class HandlerScope;
    friend bool unloadFormObject(Form* form, const std::type_info& type);
    friend void finishDeferredUnload(Form* form);
    friend void noteWindowActivation(Form* form);
    friend void resetProgramEnd();
    friend void discardAllForms();
    friend void detail::runLoad(Form* form);
    int handlerDepth_ = 0;
    int modalDepth_ = 0;
    bool unloaded_ = false;
    bool deletePending_ = false;
    bool standIn_ = false;
    bool activationDue_ = false;
};

// The program's active form: the form last activated, until it unloads.
Form* activeForm();
// Runs on every window activation of a loaded form (the runtime watches the
// forms' WindowActivate events): makes it the active form, and marks its
// Activate due when it was not the active form already.
void noteWindowActivation(Form* form);

// The form whose handler runs innermost (the last HandlerScope opened and
// not yet closed), nullptr when no handler of a form runs: the form a request
// such as a help topic comes from, whether or not its window is active yet.
Form* runningForm();

// Marks a handler of a form as running; an unload of that form during the
// scope defers the deletion until the last scope of the form has closed.
class HandlerScope {
public:
    explicit HandlerScope(Form* form);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    Form* form_;
};

// --- the registry of loaded forms (one instance per form class) -----------

namespace detail {
template <class F>
F*& formSlot() {
    static F* slot = nullptr;
    return slot;
}
// Bookkeeping shared by all form classes.
void registerLoaded(Form* form, const std::type_info& type, std::function<void()> forget);
void unregisterLoaded(Form* form);
// Runs Form_Load; after the end of the program marks the form a stand-in instead.
void runLoad(Form* form);
}  // namespace detail

// Unloads a form object (the Unload event first; refused when it sets
// cancel): hides it, forgets it in the registry and deletes it later.
// Returns false when the Unload handler cancelled.
bool unloadFormObject(Form* form, const std::type_info& type);
// Deletes a form whose unload was deferred (called by HandlerScope).
void finishDeferredUnload(Form* form);

// The loaded instance of F, loading it (hidden, Load run) on first use; after
// the end of the program a stand-in that is never loaded (see above).
template <class F>
F& formInstance() {
    F*& slot = detail::formSlot<F>();
    if (!slot) {
        F* form = new F();
        slot = form;
        detail::registerLoaded(static_cast<Form*>(form), typeid(F),
                               [] { detail::formSlot<F>() = nullptr; });
        detail::runLoad(static_cast<Form*>(form));
        // A form unloaded during its own Load (or whose Load ended the
        // program): the caller still gets the object, unloaded, whose
        // deletion is pending.
        if (!slot) return *form;
    }
    return *slot;
}

// True while F is loaded (a reference would not load it afresh).
template <class F>
bool isLoaded() {
    const F* form = detail::formSlot<F>();
    return form != nullptr && !form->unloaded();
}

// Unload F when it is loaded; nothing when not. Returns false when the
// form's Unload handler refused.
template <class F>
bool unloadForm() {
    F* form = detail::formSlot<F>();
    if (!form) return true;
    return unloadFormObject(static_cast<Form*>(form), typeid(F));
}

// Every loaded form, in load order (stand-ins are not loaded).
std::vector<Form*> loadedForms();

// --- program end ------------------------------------------------------------

// End: runs the registered end hooks (flush and close open files, in the
// reverse order of registration), closes every open TextFile, unloads no
// form, and leaves the event loop. After it, programEnding() is true, the
// yields (doEvents, delay) return at once without processing events, Show does
// nothing, and a reference to a form not loaded gives a stand-in.
void End();
bool programEnding();
// Hooks run by End; returns an id for removeEndHook.
int addEndHook(std::function<void()> hook);
void removeEndHook(int id);
// Tests: forget that End ran (and the stand-ins built since).
void resetProgramEnd();
// Tests: every form (loaded, stand-in, or unloaded and waiting for its
// deletion) deleted at once, without its Unload event; no active form. Only
// with no handler of any form on the stack.
void discardAllForms();

// --- VB-shaped widget helpers --------------------------------------------------

// A control's own Visible flag (not whether it is on screen: a control on a
// tab page not shown, or on a hidden form, keeps its own flag).
inline bool Visible(const QWidget* w) { return !w->isHidden(); }
inline void setVisible(QWidget* w, bool visible) { w->setVisible(visible); }
// A control's own Enabled flag (not whether its parent is enabled).
inline bool Enabled(const QWidget* w) { return w->testAttribute(Qt::WA_ForceDisabled) == false; }
inline void setEnabled(QWidget* w, bool enabled) { w->setEnabled(enabled); }

// Controls of any kinds, to act on together: kx::setEnabled({Frame1, english},
// true), or for (QWidget* w : kx::Controls{Label1, Label2}) ...
using Controls = std::initializer_list<QWidget*>;
inline void setEnabled(Controls controls, bool enabled) {
    for (QWidget* w : controls) w->setEnabled(enabled);
}
inline void setVisible(Controls controls, bool visible) {
    for (QWidget* w : controls) w->setVisible(visible);
}
// Menu entries likewise.
using Actions = std::initializer_list<QAction*>;
inline void setEnabled(Actions actions, bool enabled) {
    for (QAction* a : actions) a->setEnabled(enabled);
}
inline void setVisible(Actions actions, bool visible) {
    for (QAction* a : actions) a->setVisible(visible);
}

}  // namespace kx
