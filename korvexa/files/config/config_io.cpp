#include "korvexa/files/config/config_io.h"

#include <QIODevice>
#include <QLabel>
#include <QSaveFile>
#include <QVariant>

#include "common/quorin_ids.h"
#include "korvexa/connection/connection_state.h"
#include "korvexa/files/config/config_state.h"
#include "korvexa/files/log/log_state.h"
#include "korvexa/pages/graphs/graphs_model.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/form17.h"
#include "platform/automation/dispatch.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

using namespace quorin_ids;

namespace {

QByteArray sectionBytes(bool withSupported) {
    form1& f = theform1();
    return encodeConfigSection(captureConfig(), f.lblVIN->text(), moduleData, withSupported);
}

}  // namespace

QByteArray configSectionBytes() {
    return sectionBytes(!writerOmitsSupported(FileNum, theform1().LOGfile));
}

bool SaveCFG(QIODevice& file) {
    return kx::trap(QStringLiteral("5 - "), [&] {
        const QByteArray bytes = configSectionBytes();
        ConfigVersion = kConfigVersion;
        if (file.write(bytes) != bytes.size()) kx::raise(kx::vbErrPathFileAccess);
    });
}

bool saveConfigFile(const QString& path) {
    FileNum = 2;
    const QByteArray bytes = sectionBytes(true);
    ConfigVersion = kConfigVersion;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ConfigRead readConfigSection(const QByteArray& bytes) {
    ConfigRead r = parseConfigSection(bytes, cfgsource);
    // The name serves this one read: a stale log name would make the next
    // configuration file lose its catalogue record and be read out of step.
    cfgsource.clear();
    return r;
}

void ungetvin(const ConfigRead& r) {
    const ConfigHeader& h = r.header;
    ConfigValid = false;
    ConfigVinMatch = true;
    ConfigVersion = h.version;
    if (h.accepted) ConfigIntWidth = h.intWidth;
    ConfigValid = r.ok;
    const bool dosLog = h.complete && h.version == kDosLogVersion;
    if (!r.ok && !dosLog) return;
    kx::trap(QStringLiteral("17 - "), [&] {
        form1& f = theform1();
        if (!vinMatches(h.vin, f.lblVIN->text(), PlaybackMode)) {
            ConfigVinMatch = false;
            return;
        }
        globVIN = h.vin;
        while (globVIN.startsWith(QLatin1Char(' '))) globVIN.remove(0, 1);
        while (globVIN.endsWith(QLatin1Char(' '))) globVIN.chop(1);
        f.lblVIN->setText(globVIN);
        if (r.ok && h.hasModuleInfo) {
            // The control keeps at most 31 characters.
            Quorin1().call(DISPID_GetmoduleInfoFromVB,
                           {kxauto::argText(h.moduleInfo.left(31).toStdU16String())});
        }
    });
}

void resetGraphSettings(form1& f) {
    for (int p = 0; p < 5; ++p) {
        kx::Pesgoa* g = f.Pesgoa1[p];
        g->setProperty(108, QVariant::fromValue<qint16>(20));
        g->setProperty(58, QVariant::fromValue<qint32>(3));
        g->setProperty(15, QVariant(false));
        g->setProperty(16, QVariant(false));
        g->setProperty(59, QVariant::fromValue<qint16>(1));
        g->setProperty(60, QVariant(graphwidth - 1));
    }
}

void clearConfigDisplays(double num_gauges) {
    form1& f = theform1();
    for (int g = 0; g < 10; ++g)
        for (int r = 0; r < 13; ++r) {
            f.MSHFlexGrid1[g]->setTextMatrix(r, 0, QString());
            f.MSHFlexGrid1[g]->setTextMatrix(r, 1, QString());
        }
    for (int s = 0; s < 20; ++s) {
        f.Label3[s]->setText(QString());
        f.Label9[s]->setText(QString());
        if (num_gauges == 4) {
            kx::setVisible(f.Tachometer[s], false);
            kx::setVisible(f.Speedometer[s], false);
            kx::setVisible(f.Temperature[s], false);
            kx::setVisible(f.MultiPurpose[s], false);
        }
    }
    for (int s = 0; s < 40; ++s) {
        f.Label4[s]->setText(QString());
        f.Label10[s]->setText(QString());
        if (num_gauges == 8) {
            kx::setVisible(f.Tach2[s], false);
            kx::setVisible(f.Speed2[s], false);
            kx::setVisible(f.temp2[s], false);
            kx::setVisible(f.Multi2[s], false);
        }
    }
    resetGraphSettings(f);
}

namespace {

void readBody(const ConfigRead& r, double num_gauges, const QString& code) {
    if (!r.ok) return;
    kx::trap(code, [&] {
        if (exporting == 0) clearConfigDisplays(num_gauges);
        applyConfigBody(r.image, quorinRecord);
    });
}

}  // namespace

void readconfig093(const ConfigRead& r, double num_gauges) {
    readBody(r, num_gauges, QStringLiteral("M3 - 21 - "));
}

void readconfig101(const ConfigRead& r, double num_gauges) {
    readBody(r, num_gauges, QStringLiteral("M3 - 22 - "));
    cfgsource.clear();
}

void readConfigBody(const ConfigRead& r, double num_gauges) {
    if (r.header.intWidth == 1) readconfig093(r, num_gauges);
    else readconfig101(r, num_gauges);
}

bool quorinRecord(int32_t units, int32_t code, int32_t raw, QStringList& record) {
    record.clear();
    const kxauto::DispatchClient& q = Quorin1();
    if (FAILED(q.call(DISPID_EngOrMet,
                      {kxauto::argI4(units), kxauto::argI4(code), kxauto::argI4(1), kxauto::argI4(raw)})))
        return false;
    VARIANT list;
    VariantInit(&list);
    HRESULT hr = S_OK;
    q.callInt(DISPID_GetM22Data, {kxauto::byref(list)}, &hr);
    if (SUCCEEDED(hr) && list.vt == (VT_ARRAY | VT_BSTR) && list.parray) {
        int32_t lo = 0, hi = -1;
        SafeArrayGetLBound(list.parray, 1, &lo);
        SafeArrayGetUBound(list.parray, 1, &hi);
        for (int32_t i = lo; i <= hi && i < lo + 6; ++i) {
            BSTR b = nullptr;
            if (FAILED(SafeArrayGetElement(list.parray, &i, &b))) break;
            const std::u16string s = kxauto::bstrText(b);
            SysFreeString(b);
            record.append(QString::fromStdU16String(s));
        }
    }
    VariantClear(&list);
    return record.size() == 6;
}

}  // namespace korvexa
