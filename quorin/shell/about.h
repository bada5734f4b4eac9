// Dialog 1: the control's About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quorin::shell {

// The three pointers are set once in the constructor. Qt's parent ownership deletes their widgets
// with the dialog, so don't keep them longer.
class QuorinAboutDialog : public QDialog {
public:
    explicit QuorinAboutDialog(QWidget* parent = nullptr);
    QLabel* productLine() const { return product_; }
    QLabel* noticeLine() const { return notice_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLabel* product_;
    QLabel* notice_;
    QPushButton* ok_;
};

}  // namespace quorin::shell
