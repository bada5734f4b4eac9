// The list box in its check-box style: one entry per line, each with a tick
// (its Selected state) and one current entry (ListIndex, -1 when none).
//
// As in the forms: a left press on an entry makes it current and toggles its
// tick, then raises MouseDown; the release raises MouseUp. A press below the
// last entry changes nothing but still raises both events. Space toggles the
// tick of the current entry (KeyDown first: a handler that sets the key code
// to 0 keeps the list from toggling), its release raises KeyUp. The arrow
// keys move the current entry. Ticking or unticking from code raises none of
// these events.
#pragma once

#include <QListWidget>
#include <QString>

namespace kx {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void AddItem(const QString& text);
    void Clear();
    int ListCount() const { return count(); }
    // Text of entry i; "" outside the list.
    QString List(int i) const;
    int ListIndex() const { return currentRow(); }
    // The tick of entry i; an index outside the list raises 381.
    bool Selected(int i) const;
    void setSelected(int i, bool ticked);

    // What a mouse press on entry `row` (-1: below the last entry) and its
    // release do, and what a key press and its release do (tests drive these).
    void press(int button, int shift, int row);
    void release(int button, int shift);
    void keyPress(int keyCode, int shift);
    void keyRelease(int keyCode, int shift);

signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void KeyDown(int& KeyCode, int Shift);
    void KeyUp(int& KeyCode, int Shift);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void toggle(int row);
    QListWidgetItem* checkedItem(int i) const;
};

}  // namespace kx
