/*
 * Holds the one shared item table; cells start as null strings.
 */
#include "korvexa/catalogue/catalogue_model.h"

namespace korvexa {

QString itemlistarr[251][6];

}  // namespace korvexa
