/*
 * Builds the common tick-list dialog in one pass: the dialog is sized first, then heading, list
 * and buttons are made from the twips boxes of the design, and their pointers are returned so the
 * caller can wire events.
 */
#include "platform/runtime/list_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "platform/runtime/form_design.h"
#include "platform/runtime/listbox.h"

namespace kx {

ListDialogControls makeListDialog(QDialog* dialog, const ListDialogDesign& d) {
    makeFixedDialog(dialog, d.name, d.caption, d.width, d.height);
    ListDialogControls c{};
    const TwipsBox& h = d.headingBox;
    c.heading = makeLabel(dialog, QStringLiteral("Label1"), d.heading, h.left, h.top, h.width, h.height);
    c.heading->setFont(d.headingFont);
    c.heading->setAlignment(Qt::AlignCenter);
    const TwipsBox& l = d.listBox;
    c.list = makeControl<ListBox>(dialog, d.listName, l.left, l.top, l.width, l.height);
    const TwipsBox& ok = d.okBox;
    c.ok = makeButton(dialog, QStringLiteral("OK"), QStringLiteral("OK"), ok.left, ok.top, ok.width, ok.height);
    c.ok->setFont(d.okFont);
    c.ok->setDefault(true);
    const TwipsBox& cancel = d.cancelBox;
    c.cancel = makeButton(dialog, QStringLiteral("Cancel"), QStringLiteral("Cancel"), cancel.left, cancel.top,
                          cancel.width, cancel.height);
    // Hidden explicitly, so showing the dialog does not bring it up; the pointer returned is still
    // usable.
    c.cancel->setVisible(false);
    return c;
}

}  // namespace kx
