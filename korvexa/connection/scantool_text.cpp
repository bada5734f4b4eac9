/*
 * Decodes the tool's identification list into bytes and formats them as model, firmware and date
 * texts. The formatters check nothing, so validIdentification is the test to make before their
 * output is relied on.
 */
#include "korvexa/connection/scantool_text.h"

#include "common/cp1252.h"
#include "common/parameters.h"
#include "korvexa/forms/quorin_client.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {
QString num(uint8_t v) { return QString::number(v); }
QString twoDigits(uint8_t v) {
    QString s = num(v);
    return s.size() == 1 ? QStringLiteral("0") + s : s;
}
}  // namespace

IdentBytes identBytes(const ResultList& list) {
    // Only B(1) to B(8) are filled; the other bytes stay 0.
    IdentBytes b{};
    for (int i = 1; i <= 8; ++i) {
        const QString c = list.item(i);
        if (c.isEmpty()) kx::raise(kx::vbErrInvalidCall);
        b[size_t(i)] = kxcommon::charToCp1252(c.at(0).unicode());
    }
    return b;
}

bool validIdentification(const ResultList& list) {
    // A wrong length is turned down here, before an element is read.
    if (list.size() != kxcommon::IdentificationSize) return false;
    IdentBytes b{};
    for (int i = 0; i < kxcommon::IdentificationSize; ++i) {
        const QString c = list.item(i);
        if (c.size() != 1) return false;
        b[size_t(i)] = kxcommon::charToCp1252(c.at(0).unicode());
    }
    return kxcommon::isValidIdentification(b.data());
}

QString scanToolModelText(const IdentBytes& b) {
    // B(8) = 5 with B(1) = 2 gives "KX5- 2"; B(8) = 0 gives "KX2".
    if (b[8] != 0) return QStringLiteral("KX") + num(b[8]) + QStringLiteral("- ") + num(b[1]);
    return QStringLiteral("KX") + num(b[1]);
}

QString scanToolFirmwareText(const IdentBytes& b) {
    // No padding: 1, 2, 3 gives "1.23".
    return num(b[5]) + QStringLiteral(".") + num(b[6]) + num(b[7]);
}

QString scanToolDateText(const IdentBytes& b) {
    // B(2) = 7, B(3) = 3, B(4) = 15 gives "03/15/07".
    return twoDigits(b[3]) + QStringLiteral("/") + twoDigits(b[4]) + QStringLiteral("/") + twoDigits(b[2]);
}

}  // namespace korvexa
