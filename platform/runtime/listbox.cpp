/*
 * A list whose ticks live in each item's check state and are changed by this code instead of by
 * Qt. The Qt event handlers translate keys and buttons to VB values and pass them to press(),
 * release(), keyPress() and keyRelease(), which update the ticks and emit the signals. Keys other
 * than Space go on to QListWidget, which moves the current entry.
 */
#include "platform/runtime/listbox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace kx {

namespace {
constexpr int kInvalidArrayIndex = 381;
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void ListBox::AddItem(const QString& text) {
    auto* item = new QListWidgetItem(text);
    // The tick is drawn from the check state; the list toggles it itself.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::CheckStateRole, Qt::Unchecked);
    addItem(item);
}

void ListBox::Clear() { clear(); }

// Lenient, unlike Selected() and setSelected(): a row out of range gives an empty string and
// raises no error.
QString ListBox::List(int i) const {
    const QListWidgetItem* it = i >= 0 && i < count() ? item(i) : nullptr;
    return it ? it->text() : QString();
}

// The range check behind both tick accessors: with 3 entries, rows 0 to 2 pass, while -1 and 3
// raise error 381.
QListWidgetItem* ListBox::checkedItem(int i) const {
    if (i < 0 || i >= count()) kx::raise(kInvalidArrayIndex, QStringLiteral("Invalid property array index"));
    return item(i);
}

bool ListBox::Selected(int i) const { return checkedItem(i)->data(Qt::CheckStateRole).toInt() == Qt::Checked; }

void ListBox::setSelected(int i, bool ticked) {
    checkedItem(i)->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
}

void ListBox::toggle(int row) { setSelected(row, !Selected(row)); }

// The tick changes before MouseDown goes out, so a handler already reads the new state. Other
// buttons, or a row of -1 for a press below the entries, only emit the signal.
void ListBox::press(int button, int shift, int row) {
    if (button == vbLeftButton && row >= 0 && row < count()) {
        setCurrentRow(row);
        toggle(row);
    }
    // The position reported is the centre of the entry, not the point clicked.
    const QRect r = row >= 0 && row < count() ? visualItemRect(item(row)) : QRect();
    emit MouseDown(button, shift, float(pixelsToTwips(r.center().x())), float(pixelsToTwips(r.center().y())));
}

void ListBox::release(int button, int shift) { emit MouseUp(button, shift, 0.0f, 0.0f); }

void ListBox::keyPress(int keyCode, int shift) {
    int code = keyCode;
    emit KeyDown(code, shift);
    // Here the signal comes first, and code is read again after it: a handler that changes it
    // stops the toggle. The current row is -1 when no entry is current.
    if (code == vbKeySpace && currentRow() >= 0) toggle(currentRow());
}

void ListBox::keyRelease(int keyCode, int shift) {
    int code = keyCode;
    emit KeyUp(code, shift);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    press(vbButton(event->button()), vbShift(event->modifiers()), index.isValid() ? index.row() : -1);
    event->accept();
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    release(vbButton(event->button()), vbShift(event->modifiers()));
    event->accept();
}

// A double click is two clicks: the second press toggles the tick back.
void ListBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Dragging does not move the current entry.
void ListBox::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int code = vbKeyCode(event);
    if (code == vbKeySpace) {
        // Holding Space down toggles once; the repeats are swallowed without a KeyDown.
        if (!event->isAutoRepeat()) keyPress(code, vbShift(event->modifiers()));
        event->accept();
        return;
    }
    int forwarded = code;
    emit KeyDown(forwarded, vbShift(event->modifiers()));
    // Zero, whether left by a handler or given by vbKeyCode() for a key without a VB code, ends
    // the handling before the list sees the key.
    if (forwarded == 0) {
        event->accept();
        return;
    }
    // Arrow keys and the rest move the current entry as a list does.
    QListWidget::keyPressEvent(event);
}

void ListBox::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat sends releases too; dropping them leaves one KeyUp for the real release.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    keyRelease(vbKeyCode(event), vbShift(event->modifiers()));
    event->accept();
}

}  // namespace kx
