/*
 * Fills the page's hooks once, on first use; each lambda looks its form up only when it is called.
 */
#include "korvexa/connection/neighbours.h"

#include <QLineEdit>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form16.h"

namespace korvexa {

NeighbourForms& neighbourForms() {
    static NeighbourForms forms{
        [] { return theForm16().VINtxt->text(); },
        [] { theForm16().Show(0); },
        [] { theForm13().Show(0); },
    };
    return forms;
}

}  // namespace korvexa
