// The texts the scan tool search makes of the tool's identification reply
// (reply bytes B(0) to B(14)).
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace korvexa {

class ResultList;

using IdentBytes = std::array<uint8_t, 15>;

// B(1) to B(8) of the identification list (fifteen one-character strings);
// an empty element is an invalid call (5), a missing one the list's own error.
IdentBytes identBytes(const ResultList& list);

// Whether the list is a whole identification the tool validly gave: fifteen
// one-character elements, framed by 0x01 and 0x04, whose family byte B(1)
// names a protocol family (1 to 3). A reply that echoes the request, or one
// corrupted on the way, says nothing about the tool.
bool validIdentification(const ResultList& list);

// "KX" B(8) "- " B(1), or "KX" B(1) when B(8) is 0.
QString scanToolModelText(const IdentBytes& b);
// B(5) "." B(6) B(7).
QString scanToolFirmwareText(const IdentBytes& b);
// B(3) "/" B(4) "/" B(2), each at least two digits.
QString scanToolDateText(const IdentBytes& b);

}  // namespace korvexa
