/*
 * Builds a modal information dialog and shows it on behalf of the dispatch method AboutBox. The
 * constructor creates the icon, the two text lines and the button as children of the dialog, then
 * arranges them in one row. AboutBox blocks until the dialog closes, and its result is empty
 * whether or not anything was shown.
 */
#include "quorin/shell/about.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "quorin/shell/control.h"
#include "quorin/shell/resources.h"

namespace quorin::shell {

QuorinAboutDialog::QuorinAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(res::kAboutTitle));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    product_ = new QLabel(QString::fromUtf8(res::kAboutProductLine), this);
    notice_ = new QLabel(QString::fromUtf8(res::kAboutNoticeLine), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product_);
    texts->addWidget(notice_);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(ok_, 0, Qt::AlignTop);
    setLayout(row);
}

kxauto::MethodResult AboutBox(std::vector<kxauto::Arg>&) {
    // The dialog needs a widget application; a plain client gets nothing shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    // activeWindow() can be null, and the dialog then simply has no parent. The dialog lives on
    // the stack, which works because exec() returns only after it has closed.
    QuorinAboutDialog dialog(QApplication::activeWindow());
    dialog.exec();
    return {};
}

}  // namespace quorin::shell
