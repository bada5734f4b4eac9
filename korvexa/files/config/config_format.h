// The configuration section: the bytes of a configuration file (.kxc), of the
// scratch configuration and of the head of every log file.
//
// Layout: the header lines (version, VIN, and in 1.10/1.11 the module-info
// length and module-info lines, each ended by CR LF), then 65 binary records in
// one fixed order (62 in 0.93 to 1.00, which lack the update speeds; the
// supported-parameter record is left out of the header of a log named *.KXL).
// Integer fields are (value + 32768) in 4 bytes (2 before 1.01), code fields a
// ParameterCode in 4 bytes, string fields a length byte and Windows-1252 text;
// numbers most significant byte first.
//
// Reading never works on the page model directly: a file is parsed whole into a
// ConfigImage, and only a section that was read completely is applied, so a
// short, cut or unknown file leaves the configuration in memory untouched.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "korvexa/forms/quorin_client.h"

namespace korvexa {

// Every field the format stores, flat, in record order. Multi-index records are
// stored first index outermost: griditemrow[g * 13 + r], tableengmet[p * 26 + r],
// tablespeed[(p * 2 + side) * 13 + r], gauge4limits[s * 2 + bound],
// tablelimits[(p * 26 + r) * 2 + bound], graphitems[p * 4 + axis].
struct ConfigImage {
    // Integer records 1 to 31.
    int32_t graphauto[20] = {};
    int32_t reserved5[5] = {};
    int32_t GaugesPerPage[5] = {};
    int32_t gauge4itemrow[20] = {};
    int32_t gauge8itemrow[40] = {};
    int32_t griditemrow[10 * 13] = {};
    int32_t tablerowused[26] = {};
    int32_t graphminmax[40] = {};
    int32_t gauge4savetype[20] = {};
    int32_t gauge8savetype[40] = {};
    int32_t gauge4engmet[20] = {};
    int32_t gauge8engmet[40] = {};
    int32_t tableengmet[5 * 26] = {};
    int32_t gauge4type[20] = {};
    int32_t gauge8type[40] = {};
    int32_t gauge4speed[20] = {};   // records 29 to 31: only when hasSpeeds
    int32_t gauge8speed[40] = {};
    int32_t tablespeed[5 * 2 * 13] = {};
    // Code records 32 to 43 (0 = empty element).
    uint32_t gauge4cells[20] = {};
    uint32_t gauge8cells[40] = {};
    uint32_t tablecells[5 * 26] = {};
    uint32_t graphitems[5 * 4] = {};
    // String records 44 to 51.
    QString graphunits[20];
    QString tabnames[15];
    QString gauge4limits[20 * 2];
    QString gauge8limits[40 * 2];
    QString gauge4sounds[20 * 2];
    QString gauge8sounds[40 * 2];
    QString tablelimits[5 * 26 * 2];
    QString tablesounds[5 * 26 * 2];
    // Record 52: only when hasSupported.
    uint32_t supportedarr[500] = {};
    // Code records 53 to 65.
    uint32_t gauge4items[20] = {};
    uint32_t gauge8items[40] = {};
    uint32_t gauge4last[20] = {};
    uint32_t tableitems[5 * 26] = {};
    uint32_t tablelast[5 * 26] = {};

    bool hasSpeeds = true;     // the version carries records 29 to 31
    bool hasSupported = true;  // record 52 was (or is to be) stored
};

// The header lines as read.
struct ConfigHeader {
    QString version;           // the version line's 12 characters (fewer when the file is shorter)
    QString vin;               // the VIN line's 17 characters
    bool hasModuleInfo = false;
    QString moduleInfo;        // the module-info line (1.10 and 1.11)
    bool complete = false;     // every header line of the version is there, each ended by CR LF
    QString fault;             // why it is not complete, in words ("it ends inside its header lines")
    bool accepted = false;     // the version line is one of the eight accepted ones
    int16_t intWidth = 0;      // ConfigIntWidth of the version: 3 (4-byte fields) or 1 (2-byte); 0 otherwise
    qsizetype end = 0;         // offset of the first byte after the header
};

// A configuration section parsed whole.
struct ConfigRead {
    ConfigHeader header;
    ConfigImage image;
    bool ok = false;           // accepted version, whole header and whole body
    qsizetype end = 0;         // offset of the first byte after the body (a log's first entry)
    // Why the section is refused, in words that follow the file's name ("it
    // ends inside its header lines"); empty when ok.
    QString fault;
};

// The reason given for a section cut inside its header lines.
extern const QString kHeaderCutFault;       // "it ends inside its header lines"
extern const QString kConfigVersion;         // "Version 1.11", the version the writer produces
extern const QString kDosLogVersion;         // "DOS-v2.10   ": a log with no configuration body
extern const QString kInvalidConfigMessage;  // "Invalid configuration file"

// ConfigIntWidth for a version line: 3 for 1.01 to 1.11, 1 for 0.93 to 1.00,
// 0 for a line that is not accepted (exact, case-sensitive comparison).
int16_t configIntWidthFor(const QString& version);

// True when the name's last three characters, upper-cased, are "KXL": the log
// header written or read under that name carries no supported-parameter record.
bool namedLikeKxl(const QString& name);

// The writer leaves record 52 out of the header of the log being recorded
// (file number 1) when the log's name ends in KXL in any case.
bool writerOmitsSupported(double fileNum, const QString& logFile);

// The most bytes a configuration section can take: every text at its longest
// and the supported-parameter record included. A reader never needs more of
// a file than this.
qsizetype maxConfigSectionSize();

// Parses the header lines.
ConfigHeader parseConfigHeader(const QByteArray& bytes);

// Parses a whole configuration section. source is the name the section is read
// from (a log's path, "temp.kxl" for the export, "" for a configuration file):
// versions 1.01 to 1.11 read under a name ending in KXL have no record 52.
// Anything short, cut, out of step or of an unknown version gives ok = false,
// and fault says why. Read out of step, a section shows itself by what no
// writer stores: an integer beyond 16 bits, or a text with characters no one
// types (a control character in a name, a unit or a limit; a NUL byte in a
// sound's path).
ConfigRead parseConfigSection(const QByteArray& bytes, const QString& source);

// The codes of the items a section holds (table rows, gauge slots, graph axes,
// and the supported-parameter record when it has one), sorted, each once.
std::vector<uint32_t> itemCodes(const ConfigImage& image);

// The page model as the writer stores it: integers rounded down and held to
// -32768..32767, codes as the number their text begins with (0 for none or a
// negative one), texts cut to 255 characters.
ConfigImage captureConfig();

// The VIN line's 17 characters for the VIN label's caption: the caption cut or
// padded with blanks to 17 ("NOT DETECTED" gives "NOT DETECTED     ").
QString vinLineText(const QString& caption);

// The bytes of a "Version 1.11" section: header from the VIN caption and the
// module list (element 0, none when the list is empty), then the image's body,
// with record 52 when withSupported.
QByteArray encodeConfigSection(const ConfigImage& image, const QString& vinCaption,
                               const QStringList& moduleList, bool withSupported);

// Whether the header VIN (blanks around stripped) matches the caption of the
// VIN label (blanks around stripped); in playback mode every VIN matches.
bool vinMatches(const QString& fileVin, const QString& vinCaption, bool playback);

// The control's record (ParameterRecord, six strings) for a code in the given
// units, converted from the placeholder raw value without asking the vehicle;
// none when the control delivered none.
using RecordLookup = std::function<std::optional<ParameterRecord>(int32_t units, int32_t code, int32_t raw)>;

// Applies a parsed body to the page model, as the body readers do: every record
// the image holds replaces its array; an empty code leaves its element as it
// was; each non-empty code has its texts rebuilt through lookup (an item the
// control cannot convert keeps its code with empty texts). Sets graphcount,
// graphreadcount and pagebase, every graph axis's units flag (graphengmet)
// from its unit text, and with record 52 also supportedarr and pidcnt.
// The update speeds are left as they were when the image has none.
void applyConfigBody(const ConfigImage& image, const RecordLookup& lookup);

}  // namespace korvexa
