// The main window's keyboard commands and its key preview. The window sees
// every key of its own controls first: the table keys (item help, item code,
// row popup, add and remove), Space to start and stop a recording, and
// Ctrl+Shift+Alt+P for the printout of the supported parameters. A key the
// handler acts on is consumed and reaches neither the focused control nor
// anything else; every other key passes on unchanged. A held key acts once.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/frmprint.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

int partner(int grid) { return grid % 2 == 0 ? grid + 1 : grid - 1; }

// The grid in use must belong to the table page on show: otherwise it becomes
// the page's left grid when that grid's selection ends in column 1, else its
// right grid.
void gridCheck(form1& f) {
    const std::optional<int> t = tablePageIndex(f.SSTab3->Tab());
    if (!t) return;
    if (f.MSndx == 2 * *t || f.MSndx == 2 * *t + 1) return;
    f.MSndx = TablePageView::of(f, *t)->grid(0)->ColSel() == 1 ? 2 * *t : 2 * *t + 1;
}

// Connected, or a log open for playback.
bool connectedOrPlaying(const form1& f) {
    return vehicleConnected() || PlaybackBar(const_cast<form1&>(f)).button(PlaybackBar::Play)->isEnabled();
}

bool connectedOrNamed(const form1& f) {
    return vehicleConnected() || !f.lbllogname->text().isEmpty();
}

// A selected row outside the grid's rows counts as row 0.
void clampRowSel(kx::MSHFlexGrid* g) {
    if (g->RowSel() > 12 || g->RowSel() < 0) g->setRowSel(0);
}

void itemHelpKey(form1& f) {
    gridCheck(f);
    const std::optional<int> g = tableGridIndex(f.MSndx);
    if (!g) return;
    f.getrownum(int16_t(*g));
    f.helpndx = *g;
    if (!tableGrid(f, *g)->TextMatrix(tableGridRow(tablerow), 0).isEmpty()) f.mnuHelp2_Click();
}

// The code of the row's own item, as the table page holds it.
void itemCodeKey(form1& f) {
    if (f.SSTab1->Tab() != 1) return;
    const std::optional<int> g = tableGridIndex(f.MSndx);
    if (!g) return;
    const ItemRef item = *ItemRef::tableGrid(*g, tableGridRow(tablerow));
    kx::ui().msgBox(item.code(), kx::vbOKOnly, QStringLiteral("Parameter Reference Number"));
}

void rowPopupKey(form1& f) {
    if (pagesHeld()) return;
    if (f.SSTab1->Tab() != 1 || !connectedOrPlaying(f)) {
        kx::ui().beep();
        return;
    }
    const std::optional<int> g = tableGridIndex(f.MSndx);
    if (!g) return;
    f.getrownum(int16_t(*g));
    theForm8().ndx3 = *g;
    SelectedGrid = *g;
    f.helpndx = *g;
    const bool item = !tableGrid(f, *g)->TextMatrix(tableGridRow(tablerow), 0).isEmpty();
    kx::setEnabled({f.mnuConfigureItem, f.mnuDeleteItem, f.mnuHelp2}, item);
    if (!item) f.mnuItemList->menuAction()->setVisible(true);
    f.mnuItemList->menuAction()->setEnabled(!item);
    kx::ui().popupMenu(f.mnuChoose3);
}

void tableInsertKey(form1& f) {
    gridCheck(f);
    const std::optional<int> start = tableGridIndex(f.MSndx);
    if (!start) return;
    kx::MSHFlexGrid* grid = tableGrid(f, *start);
    if (grid->TextMatrix(0, 0) == setupPlaceholder()) grid->setTextMatrix(0, 0, QString());
    clampRowSel(grid);
    if (!connectedOrPlaying(f)) {
        kx::ui().beep();
        return;
    }
    // The first free row: from the row cursor down the grid, then its
    // partner, then the grid once more from its top; a full page beeps.
    const int rows = int(gridrows) > 0 && int(gridrows) <= kGridRows ? int(gridrows) : kGridRows;
    int g = *start;
    int row = tableGridRow(tablerow);
    int n = 0;
    int switches = 0;
    while (!tableGrid(f, g)->TextMatrix(row, 0).isEmpty()) {
        ++n;
        if (switches == 2 && n == rows) {
            f.MSndx = g;
            kx::ui().beep();
            return;
        }
        if (n == rows) {
            g = partner(g);
            tablerow = 0;
            n = 0;
            ++switches;
        }
        row = n;
    }
    f.MSndx = g;
    tablerow = tableGridRow(tableGrid(f, g)->RowSel());
    theForm8().ndx3 = g;
    kx::ui().popupMenu(f.mnuItemList);
}

void tableDeleteKey(form1& f) {
    cfgchanged = true;
    gridCheck(f);
    const std::optional<int> page = tablePageIndex(f.SSTab3->Tab());
    const std::optional<int> g = tableGridIndex(f.MSndx);
    if (!page || !g) return;
    kx::MSHFlexGrid* grid = tableGrid(f, *g);
    clampRowSel(grid);
    f.getrownum(int16_t(*g));
    theForm8().ndx3 = *g;
    const int row = tableGridRow(tablerow);
    // The arrays of the page on show only, at the row of the grid's side.
    const ItemRef item = *ItemRef::tableGrid(*g, row);
    const bool onShow = *g / 2 == *page;
    if (onShow && !item.clearItem()) return;
    grid->setTextMatrix(row, 0, QString());
    grid->setTextMatrix(row, 1, QString());
    if (!onShow) return;
    QString* cells = item.cells();
    for (int c = 0; c < 6; ++c) cells[c].clear();
}

// Ctrl+Shift+Alt+P: the printout of the supported parameters.
constexpr int kPrintoutKey = kx::vbKeyA + ('P' - 'A');
constexpr int kPrintoutShift = 7;

// The keys of the KeyDown handler's commands.
bool commandKey(int code, int shift) {
    switch (code) {
    case kx::vbKeyF2:
    case kx::vbKeyReturn:
    case kx::vbKeyInsert:
    case kx::vbKeyDelete:
    case kx::vbKeySpace: return true;
    default: return code == kPrintoutKey && shift == kPrintoutShift;
    }
}

// A held key acts once. The window system repeats a held key to whichever
// window has the keyboard: a command key's repeat would run its command
// again, nested in the first (the 0.1 s wait of the row popup lets the
// repeats in, each opening one more popup over the last, with the live loop
// stuck under them all), and a repeat reaching the window that the first
// press opened would act there (Enter chooses the popup's first entry, Space
// types into a file name). So a repeat does nothing in the main window
// (neither a command nor a menu shortcut), and the repeats of a key first
// pressed in the main window go nowhere in any other window.
//
// A repeat comes as a release and a press at the same instant; the window
// system does not always mark it as a repeat, so a press that comes with the
// time stamp of the key's last release counts as one too.
class HeldKey {
public:
    bool isRepeat(const QKeyEvent* k) const {
        return k->isAutoRepeat() || (released_ && releaseKey_ == k->key() && releaseTime_ == k->timestamp());
    }
    // A press that is no repeat, to a widget of the main window or not.
    void pressed(const QKeyEvent* k, bool inMain) {
        if (inMain) key_ = k->key();
        else if (key_ == k->key()) key_ = 0;
    }
    void released(const QKeyEvent* k) {
        released_ = true;
        releaseKey_ = k->key();
        releaseTime_ = k->timestamp();
    }
    // The key held since its press in the main window.
    int key() const { return key_; }

private:
    int key_ = 0;
    bool released_ = false;
    int releaseKey_ = 0;
    quint64 releaseTime_ = 0;
};

// Key preview: a key pressed in the main window goes to its KeyDown handler
// before the control with the focus sees it. A key that is an enabled menu
// shortcut never gets here (the menu takes it), so a key goes to the one or
// the other, never both.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(form1* f) : QObject(f), f_(f) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (type == QEvent::KeyRelease) {
            held_.released(k);
            return false;
        }
        const bool inMain = w->window() == f_;
        if (!held_.isRepeat(k)) {
            held_.pressed(k, inMain);
        } else if (type == QEvent::ShortcutOverride) {
            // Taken as the widget's own key, so that no shortcut runs; the
            // key press that follows is dropped or goes to the control.
            if (inMain || k->key() == held_.key()) {
                k->accept();
                return true;
            }
        } else if (inMain ? commandKey(kx::vbKeyCode(k), kx::vbShift(k->modifiers())) : k->key() == held_.key()) {
            return true;
        }
        if (type != QEvent::KeyPress) return false;
        if (!inMain || !f_->isEnabled()) return false;
        // The key's first receiver only: a key the focused control passes on
        // travels up to its parents and is not seen again. The window system
        // hands a key to the window's own focus control (or to the window),
        // also while the window is not the active one, as right after a
        // dialog closes.
        QWidget* first = f_->focusWidget() ? f_->focusWidget() : f_;
        if (w != first) return false;
        const int code = kx::vbKeyCode(k);
        if (code == 0) return false;
        int16_t KeyCode = int16_t(code);
        int16_t Shift = int16_t(kx::vbShift(k->modifiers()));
        kx::HandlerScope scope(f_);
        kx::guard([&] { f_->Form_KeyDown(KeyCode, Shift); });
        return KeyCode == 0;
    }

private:
    form1* f_;
    HeldKey held_;
};

}  // namespace

void form1::Form_KeyDown(int16_t& KeyCode, int16_t& Shift) {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("40 - "), [&] {
        const int tab = SSTab1->Tab();
        if (KeyCode == kx::vbKeyF2) {
            if (Shift != 1 && Shift != 2) itemHelpKey(*this);
            else itemCodeKey(*this);
            KeyCode = 0;
        }
        if (KeyCode == kx::vbKeyReturn) {
            rowPopupKey(*this);
            KeyCode = 0;
        }
        // While a recording holds the pages, from its start on, also before
        // the pass end that begins to record and after the Space that stops
        // it, Insert and Delete are swallowed on every page: no list, no
        // chooser, no Graph Configure, no halt of the live loop.
        if ((KeyCode == kx::vbKeyInsert || KeyCode == kx::vbKeyDelete) && pagesHeld()) KeyCode = 0;
        if (KeyCode == kx::vbKeyInsert) {
            if (tab == 1) {
                listtarget = 8.0;
                tableInsertKey(*this);
            } else if ((tab == 2 || tab == 3) && connectedOrNamed(*this)) {
                mnuAddItem_Click();
            }
            KeyCode = 0;
        }
        if (KeyCode == kx::vbKeyDelete) {
            if (tab == 1) {
                tableDeleteKey(*this);
            } else if ((tab == 2 || tab == 3) && connectedOrNamed(*this)) {
                mnuDeleteItems_Click();
            }
            KeyCode = 0;
        }
        if (KeyCode == kx::vbKeySpace) startStopKey(*this, KeyCode);
        if (KeyCode == kPrintoutKey && Shift == kPrintoutShift) {
            printSupportedParameters();
            KeyCode = 0;
        }
    });
}

void form1::installKeyPreview() { qApp->installEventFilter(new KeyPreview(this)); }

}  // namespace korvexa
