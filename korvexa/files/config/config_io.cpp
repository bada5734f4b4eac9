#include "korvexa/files/config/config_io.h"

#include <QIODevice>
#include <QLabel>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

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

bool saveConfigFile(const QString& path, kx::VbError* error) {
    FileNum = 2;
    const QByteArray bytes = sectionBytes(true);
    ConfigVersion = kConfigVersion;
    // Written whole in place of a regular file or as a new one: a name that
    // leads to a pipe, a device or a folder is refused rather than replaced.
    return kx::trapSilently([&] { kx::writeFileWhole(path, bytes); }, error);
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
        globVIN = kx::Trim(h.vin);
        f.lblVIN->setText(globVIN);
        if (r.ok && h.hasModuleInfo) {
            // The control keeps at most 31 characters.
            quorinClient().GetmoduleInfoFromVB(h.moduleInfo.left(31));
        }
    });
}

void showInvalidConfiguration(const QString& path, const QString& fault) {
    QString text = kInvalidConfigMessage;
    if (!fault.isEmpty()) text += QStringLiteral("\n\n") + kx::fileAndReason(path, fault);
    kx::ui().msgBox(text, kx::vbOKOnly, QStringLiteral("Configuration file invalid"));
}

void resetGraphSettings(form1& f) {
    for (int p = 0; p < kPages; ++p) GraphPageView::of(f, p)->resetSettings(graphwidth);
}

void clearConfigDisplays(double num_gauges) {
    form1& f = theform1();
    for (int p = 0; p < kPages; ++p) TablePageView::of(f, p)->clear();
    for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
        for (int s = 0; s < layout * kPages; ++s) {
            const GaugeSlotView v = *GaugeSlotView::of(f, layout, s);
            v.clearTexts();
            // No needle for an item that has not been read.
            v.forgetValue();
            if (num_gauges == layout) v.hideDials();
        }
    }
    resetGraphSettings(f);
    // Nothing loaded has been read: its values show after their readings.
    clearReadings();
}

namespace {

void readBody(const ConfigRead& r, double num_gauges, const QString& code) {
    if (!r.ok) return;
    kx::trap(code, [&] {
        clearConfigDisplays(num_gauges);
        applyConfigBody(r.image, [](int32_t units, int32_t code, int32_t raw) {
            return quorinClient().decodeRecord(units, code, true, raw);
        });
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

}  // namespace korvexa
