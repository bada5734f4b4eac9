// Form9: the gauge item list. The user ticks exactly one entry; OK puts that
// item on the gauge slot the opener named (and, connected, on its twin in
// the other layout), prepares the Configure Item dialog by whether the item
// is numeric, and, connected, restarts the gauge live loop.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace kx {
class ListBox;
}

namespace korvexa {

class Form9 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form9();

    QLabel* Label1;              // "Select Only One"
    kx::ListBox* GaugeItemEntry;
    QPushButton* OK;
    QPushButton* Cancel;         // never shown

    // The gauge page's layout as its gauge-count box shows it (4 or 8); 0
    // while the Configure Item dialog edits a table row.
    double num_gauges = 0;
    // The slot the item list chooses for: a four-gauge slot (0-19) when
    // num_gauges is 4, else an eight-gauge slot (0-39).
    double ndx3 = 0;
    // The slot the Configure Item dialog's gauge preset was last given.
    double ndx = 0;
    // The entry last clicked or marked with Space, and its text.
    int16_t Index = 0;
    QString label;

    // The ticked entry, if any (the list keeps exactly one).
    std::optional<int> tickedEntry() const;

    void Form_Activate();
    void GaugeItemEntry_MouseDown(int Button);
    void GaugeItemEntry_MouseUp(int Button);
    void GaugeItemEntry_KeyDown(int& KeyCode);
    void GaugeItemEntry_KeyUp(int& KeyCode);
    void OK_Click();

protected:
    bool event(QEvent* e) override;
    // No control box and no visible Cancel: Escape does nothing.
    void reject() override {}

private:
    void markEntry();
    void tickEntry();
    void placeConnected(int entry);
    void placePlayback(int entry);
};

Form9& theForm9();

}  // namespace korvexa
