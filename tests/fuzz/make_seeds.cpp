// Writes the seed corpora of the fuzz targets from the formats (run by hand
// when a format changes):
//   cmake --build build --target fuzz_make_seeds && build/bin/fuzz_make_seeds tests/fuzz
// Each corpus is a few files: a sound one of each kind the readers tell apart,
// and a few cut or damaged ones.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/log_format.h"
#include "tests/fuzz/control_session.h"
#include "tools/kxsim/sim.h"

using namespace korvexa;

namespace {

QString root;

void put(const QString& target, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(root + "/" + target);
    QFile f(root + "/" + target + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    f.write(bytes);
}

// ------------------------------------------------------------ configurations

// An image with something in every kind of field.
ConfigImage filledImage() {
    ConfigImage m;
    for (int s = 0; s < 20; ++s) {
        m.graphauto[s] = s % 2;
        m.gauge4type[s] = s % 5;
        m.gauge4engmet[s] = s % 2;
        m.gauge4speed[s] = 4;
        m.gauge4itemrow[s] = s - 1;
        m.graphunits[s] = s % 3 ? QStringLiteral("RPM") : QString();
        m.gauge4limits[2 * s] = QStringLiteral("800");
        m.gauge4limits[2 * s + 1] = QStringLiteral("6500");
        m.gauge4sounds[2 * s] = QStringLiteral("alarm.wav");
    }
    for (int s = 0; s < 40; ++s) {
        m.graphminmax[s] = s % 2 ? 100 : -9999;
        m.gauge8type[s] = s % 5;
        m.gauge8speed[s] = 2;
    }
    for (int p = 0; p < 5; ++p) m.GaugesPerPage[p] = p % 2 ? 8 : 4;
    for (int i = 0; i < 130; ++i) {
        m.tableengmet[i] = 1;
        m.tablespeed[i] = 1;
        m.tablelimits[2 * i] = i % 7 ? QString() : QStringLiteral("-40.5");
    }
    for (int t = 0; t < 15; ++t) m.tabnames[t] = QStringLiteral("User ID %1").arg(t % 5 + 1);
    m.tabnames[3] = QStringLiteral("\u00B0F \u20AC \u2122");  // degree, euro and trade mark signs
    // Items: generic service $01, family 1 service $22, computed.
    const uint32_t codes[] = {0x0110000C, 0x0110000D, 0x01E0000C, 0x01100005, 0x01E011A1, 0x02E00005};
    for (int i = 0; i < 6; ++i) {
        m.tablecells[i] = m.tableitems[i] = m.tablelast[i] = codes[i];
        m.gauge4cells[i] = m.gauge4items[i] = m.gauge4last[i] = codes[i];
        m.gauge8cells[i] = m.gauge8items[i] = codes[i];
        m.graphitems[i % 20] = codes[i];
    }
    for (int r = 0; r < 40; ++r) m.supportedarr[r] = 0x01100000u + uint32_t(r + 3);
    return m;
}

// A body written field by field with integers of intBytes bytes, as the older
// versions have it: each record filled with its own number.
QByteArray handBuilt(const QByteArray& version, bool moduleLines, int intBytes, bool speeds, bool supported) {
    QByteArray b;
    auto line = [&](const QByteArray& text) { b += text + "\r\n"; };
    auto ints = [&](int n, int value) {
        const uint32_t m = uint32_t(value + 32768);
        for (int i = 0; i < n; ++i)
            for (int k = intBytes - 1; k >= 0; --k) b.append(char((m >> (8 * k)) & 0xFF));
    };
    auto codes = [&](int n, uint32_t code) {
        for (int i = 0; i < n; ++i)
            for (int k = 3; k >= 0; --k) b.append(char((code >> (8 * k)) & 0xFF));
    };
    auto strings = [&](int n, const QByteArray& text) {
        for (int i = 0; i < n; ++i) b += char(text.size()) + text;
    };
    line(version);
    line("1G1JC5444R7252367");
    if (moduleLines) {
        line("\x03");
        line("PCM");
    }
    const int counts[] = {20, 5, 5, 20, 40, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 26, 40, 20, 40, 20, 40,
                          26, 26, 26, 26, 26, 20, 40};
    for (int rec = 1; rec <= 28; ++rec) ints(counts[rec - 1], rec);
    if (speeds) {
        ints(20, 29);
        ints(40, 30);
        ints(130, 31);
    }
    codes(20, 0x0110000C);
    codes(40, 0x0110000D);
    codes(130, 0x01E0000C);
    codes(20, 0x01100005);
    strings(20, "unit");
    strings(15, "name");
    strings(40, "4L");
    strings(80, "8L");
    strings(40, "4S");
    strings(80, "8S");
    strings(260, "TL");
    strings(260, "TS");
    if (supported) codes(500, 52);
    codes(20, 0x0110000C);
    codes(40, 0x0110000D);
    codes(20, 53);
    codes(130, 0x01E0000C);
    codes(130, 61);
    return b;
}

QByteArray section111(bool supported) {
    return encodeConfigSection(filledImage(), QStringLiteral("1G1JC5444R7252367"), {QStringLiteral("PCM 1.0")},
                               supported);
}

void configSeeds() {
    const QByteArray full = section111(true);
    put("fuzz_config", "v111.kxc", full);
    put("fuzz_config", "v111-log-header.kxc", section111(false));
    put("fuzz_config", "v110.kxc", handBuilt("Version 1.10", true, 4, true, true));
    put("fuzz_config", "v103.kxc", handBuilt("Version 1.03", false, 4, true, true));
    put("fuzz_config", "v101-log-header.kxc", handBuilt("Version 1.01", false, 4, true, false));
    put("fuzz_config", "v100.kxc", handBuilt("Version 1.00", false, 2, false, true));
    put("fuzz_config", "v093.kxc", handBuilt("Version 0.93", false, 2, false, true));
    put("fuzz_config", "cut.kxc", full.left(full.size() / 2));
    put("fuzz_config", "unknown-version.kxc", "Version 2.00\r\n1G1JC5444R7252367\r\n");

    put("fuzz_config_open", "v111.kxc", full);
    put("fuzz_config_open", "v094.kxc", handBuilt("Version 0.94", false, 2, false, true));
    put("fuzz_config_open", "other-vehicle.kxc",
        encodeConfigSection(filledImage(), QStringLiteral("1FTRX18W1XKA12345"), {}, true));
    put("fuzz_config_open", "cut.kxc", full.left(40));
}

// ------------------------------------------------------------ logs

QByteArray entry(uint64_t stamp, uint32_t code, uint64_t raw) { return encodeLogEntry(LogEntry{stamp, code, raw}); }

void logSeeds() {
    // A .kxl header has no supported-parameter record; the fuzz target reads
    // every input under both kinds of name.
    const QByteArray header = section111(false);
    QByteArray passes;
    uint64_t t = 4529678;
    for (int pass = 0; pass < 4; ++pass) {
        passes += entry(t, 0x0110000C, 3200 + 400 * uint64_t(pass));
        passes += entry(t + 2, 0x0110000D, 55 + uint64_t(pass));
        passes += entry(t + 3, 0x01E0000C, 9000 + uint64_t(pass));
        passes += entry(t + 5, 0x02E00005, 12);
        passes += entry(t + 6, 0, 0);
        t += 25;
    }
    put("fuzz_log", "four-passes.kxl", header + passes);
    put("fuzz_log", "with-supported.log", section111(true) + passes);
    put("fuzz_log", "cut-entry.kxl", header + passes + entry(t, 0x0110000C, 1).left(11));
    put("fuzz_log", "no-pass-end.kxl", header + entry(100, 0x0110000D, 1) + entry(150, 0x0110000C, 2));
    put("fuzz_log", "empty.kxl", header);
    QByteArray dos = "DOS-v2.10   \r\n1G1JC5444R7252367\r\n";
    put("fuzz_log", "dos.kxl", dos + passes);
    put("fuzz_log", "raw-beyond-32-bits.kxl",
        header + entry(100, 0x0110000C, 0xFFFFFFFFFFFFull) + entry(101, 0, 0) + entry(102, 0x0110000C, 5));
    QByteArray wide;
    for (int i = 0; i < 31; ++i) wide += entry(uint64_t(i), 0x01100000u + uint32_t(i + 3), uint64_t(i));
    put("fuzz_log", "thirty-one-items.kxl", header + wide + entry(40, 0, 0));
    // The length of the first page name set to 0xFF: the rest of the header,
    // and the entries with it, would be read out of step.
    QByteArray outOfStep = header + passes;
    qsizetype text = parseConfigHeader(header).end + 786 * 4 + 210 * 4;
    for (int field = 0; field < 20; ++field) text += 1 + uint8_t(header[text]);
    outOfStep[text] = char(0xFF);
    put("fuzz_log", "header-out-of-step.kxl", outOfStep);
    // A raw value beyond 32 bits after the first pass: it opens, and the
    // export names the record.
    QByteArray laterRaw = header + passes;
    laterRaw.replace(header.size() + 7 * kLogEntrySize + 12, 6, QByteArray(6, '\xFF'));
    put("fuzz_log", "later-raw-beyond-32-bits.kxl", laterRaw);
    // The end of the second pass damaged into the first item's code: it
    // reads as a pass halted after its last item.
    QByteArray merged = header + passes;
    merged.replace(header.size() + 9 * kLogEntrySize + 8, 4, entry(0, 0x0110000C, 0).mid(8, 4));
    put("fuzz_log", "later-end-of-pass-into-an-item.kxl", merged);
    // The first item on two gauge slots, the first pass halted before the
    // item's second place and a later one after it: runs of passes that read
    // more than one way.
    const uint32_t twice[] = {0x0110000C, 0x0110000D, 0x0110000C, 0x01100005};
    QByteArray halted;
    t = 4529678;
    for (const int items : {2, 4, 4, 3, 4, 4}) {
        for (int i = 0; i < items; ++i) halted += entry(t + uint64_t(i), twice[i], 40 + uint64_t(i));
        if (items == 4) halted += entry(t + 5, 0, 0);
        t += 25;
    }
    put("fuzz_log", "first-item-twice-halted.kxl", header + halted);
}

// ------------------------------------------------------------ text files

QByteArray fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return QByteArray::fromStdString(s.str());
}

void textSeeds() {
    put("fuzz_state", "names-the-car.kxd", "Version 1.11\r\n/logs/trip.kxl\r\ncar.kxc\r\n1G1JC5444R7252367\r\n");
    put("fuzz_state", "no-configuration.kxd", "Version 1.11\r\n\r\n\r\nVIN Not Detected\r\n");
    put("fuzz_state", "missing-file.kxd", "Version 1.11\n\nnowhere/gone.kxc\n1G1JC5444R7252367\n");
    put("fuzz_state", "short.kxd", "Version 1.11\r\n/logs/trip.kxl\r\n");
    // Damaged state files: cut after any line, none at all, bytes of no text,
    // lines that name the state file itself or a folder.
    put("fuzz_state", "empty.kxd", "");
    put("fuzz_state", "one-line.kxd", "Version 1.11");
    put("fuzz_state", "no-vin-line.kxd", "Version 1.11\r\n/logs/trip.kxl\r\ncar.kxc\r\n");
    put("fuzz_state", "names-itself.kxd", "Version 1.11\r\n1G1JC5444R7252367\r\nKorvexa.KXD\r\n1G1JC5444R7252367\r\n");
    put("fuzz_state", "names-a-folder.kxd", "Version 1.11\r\n\r\n.\r\n1G1JC5444R7252367\r\n");
    {
        QByteArray noise;
        uint32_t x = 2463534242u;  // xorshift: line ends, NULs and bytes of no UTF-8 among them
        for (int i = 0; i < 512; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            noise.append(char(x & 0xFF));
        }
        put("fuzz_state", "random-bytes.kxd", noise);
    }
    put("fuzz_state", "nul-bytes.kxd", QByteArray("Version 1.11\r\n\0\0\r\ncar\0.kxc\r\n\0\r\n", 31));

    const QByteArray clsid = "{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}";
    put("fuzz_registry", "control.reg",
        "REGEDIT4\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\QUORIN.QuorinCtrl.1]\r\n@=\"Quorin Control\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\QUORIN.QuorinCtrl.1\\CLSID]\r\n@=\"" + clsid + "\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\r\n@=\"/opt/quorin/quorin.so\"\r\n"
        "\"ThreadingModel\"=\"Apartment\"\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\MiscStatus]\r\n@=\"0\"\r\n");
    put("fuzz_registry", "escapes.reg",
        "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\A\\B]\n\"Name\"=\"a \\\"quoted\\\" \\\\ value\\n\"\n@=\"\"\n\n"
        "[HKEY_CLASSES_ROOT\\Empty]\n");
    put("fuzz_registry", "foreign-root.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n@=\"no\"\r\n");

    for (const char* name : {"default", "family2", "family3-command", "family3-plain", "kx12", "multiprotocol",
                             "multiprotocol-switch", "silent"})
        put("fuzz_scenario", QString::fromLatin1(name) + ".kxs", fileBytes(kxsim::scenarioPath(name)));
    put("fuzz_scenario", "faults.kxs",
        fileBytes(kxsim::scenarioPath("default")) +
            "failure 10 0 P0300 0C=0x1F40 0D=64\nfault service 12 endless\nfault pid 0C noise 7 times=3\n"
            "fault all delay 30\nfault m22 000C short 9\ntiming delay=2 gap=4\n");
}

// ------------------------------------------------------------ the control

// A session against a shipped scenario, each request's answer written in the
// fuzz_control input format.
QByteArray recordSession(const std::string& scenario, uint32_t steps) {
    kxsim::Simulator sim(kxsim::loadScenario(kxsim::scenarioPath(scenario)));
    QByteArray out;
    out.append(char(steps >> 8)).append(char(steps & 0xFF));
    kxfuzz::runControlSession(steps, [&](kxserial::TestPort& port, const std::vector<uint8_t>& request,
                                         uint64_t now) {
        if (request.size() != 15) {
            out.append(char(0));
            return;
        }
        const std::vector<kxsim::Reply> replies = sim.answer(request.data(), now);
        out.append(char(replies.size()));
        for (const kxsim::Reply& r : replies) {
            out.append(char(r.delayMs >> 8)).append(char(r.delayMs & 0xFF)).append(char(r.bytes.size()));
            out.append(reinterpret_cast<const char*>(r.bytes.data()), qsizetype(r.bytes.size()));
            port.arrive(r.bytes, now + r.delayMs);
        }
    });
    return out;
}

void controlSeeds() {
    for (const char* name : {"default", "family2", "family3-command", "family3-plain", "silent"})
        put("fuzz_control", QString::fromLatin1(name) + ".bin", recordSession(name, kxfuzz::kAllSteps));
    put("fuzz_control", "connect-and-poll.bin",
        recordSession("default", kxfuzz::kConnect | kxfuzz::kVin | kxfuzz::kLivePolls | kxfuzz::kMil));

    // Scale-only: family, units, code, raw value, a second code and raw value, VIN.
    struct Poll {
        uint8_t family;
        int32_t units, code, raw, otherCode, otherRaw;
        const char* vin;
    };
    const Poll polls[] = {
        {1, 1, 0x0110000C, 0x1F40, 0x0110000D, 64, "1G1JC5444R7252367"},
        {1, 0, 0x01E0000C, 12000, 0x02E00005, 7, "1G1JC5444R7252367"},
        {2, 1, 0x01E00005, 130, 0x0110000F, 70, "1FTRX18W1XKA12345"},
        {3, 0, 0x2310000C, 3200, 0x23100005, 120, ""},
        {0, 1, 0x01100010, 2500, 0x01100014, 180, ""},
    };
    int n = 0;
    for (const Poll& p : polls) {
        QByteArray b;
        b.append(char(p.family));
        for (int32_t v : {p.units, p.code, p.raw, p.otherCode, p.otherRaw})
            for (int k = 3; k >= 0; --k) b.append(char((uint32_t(v) >> (8 * k)) & 0xFF));
        b.append(p.vin);
        put("fuzz_scale_only", QStringLiteral("poll%1.bin").arg(++n), b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER (tests/fuzz)\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    configSeeds();
    logSeeds();
    textSeeds();
    controlSeeds();
    return 0;
}
