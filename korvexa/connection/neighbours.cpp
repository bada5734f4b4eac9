#include "korvexa/connection/neighbours.h"

namespace korvexa {

NeighbourForms& neighbourForms() {
    static NeighbourForms forms{
        [] { return QStringLiteral("NOT DETECTED"); },
        [] {},
        [] {},
    };
    return forms;
}

}  // namespace korvexa
