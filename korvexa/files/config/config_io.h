// The configuration writer and readers as the program calls them: the writer
// takes the page model, the VIN label and the module information; the readers
// check the header against the VIN label, hand the module information to the
// control, clear the page displays and load the page model, rebuilding each
// item's texts through the control.
//
// A caller reading a section: set cfgsource when reading a log, read the file's
// bytes, r = readConfigSection(bytes); ungetvin(r); go on only when ConfigValid
// and ConfigVinMatch; readConfigBody(r, num_gauges); then redraw the pages.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "korvexa/files/config/config_format.h"

class QIODevice;

namespace kx {
class VbError;
}

namespace korvexa {

class form1;

// The writer's bytes for the page model now: the header of the VIN label's
// caption and moduleData, and the body; without record 52 when FileNum is 1
// (the log being recorded) and LOGfile ends in KXL in any case.
QByteArray configSectionBytes();

// SaveCFG: writes the configuration section to the open file (FileNum names
// which one) and sets ConfigVersion. A write failure shows the error message
// with "5 - " and answers false.
bool SaveCFG(QIODevice& file);

// Writes the configuration (with record 52) to path as file number 2, through a
// temporary file in the same folder renamed over the target, so the file is
// never left half written. False, without a message, when it could not be
// written (the old file then stays as it was; a name that leads to no regular
// file is not written): *error says why.
bool saveConfigFile(const QString& path, kx::VbError* error = nullptr);

// Parses a configuration section read from the file cfgsource names ("" for a
// configuration file) and empties cfgsource.
ConfigRead readConfigSection(const QByteArray& bytes);

// The header check: sets ConfigVersion, ConfigValid (accepted version and the
// whole section read), ConfigIntWidth (accepted versions), ConfigVinMatch. For a
// valid section, or a DOS log's header, whose VIN matches (or in playback mode)
// globVIN and the VIN label take the stripped VIN, and the module information
// (at most 31 characters) goes to the control. A refused section changes
// nothing but these four values.
void ungetvin(const ConfigRead& r);

// Refuses a file whose configuration section cannot be read: the box "Invalid
// configuration file" (title "Configuration file invalid"), and after a blank
// line the file's name and the reason in words.
void showInvalidConfiguration(const QString& path, const QString& fault);

// The body readers: clear the page displays, then load the page model from
// the section. num_gauges is the gauge item list's layout (4 or 8), whose
// analog gauges are hidden. Nothing happens for a section that was not read
// whole.
void readconfig093(const ConfigRead& r, double num_gauges);
void readconfig101(const ConfigRead& r, double num_gauges);
// The body reader of the section's version.
void readConfigBody(const ConfigRead& r, double num_gauges);

// The graph settings a cleared page starts from, on every graph page.
void resetGraphSettings(form1& f);
// Clears the table cells, gauge captions, the analog gauges of the layout in
// use and the graphs, before a configuration is loaded.
void clearConfigDisplays(double num_gauges);

}  // namespace korvexa
