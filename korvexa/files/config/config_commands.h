// The configuration commands: opening, closing and saving a configuration,
// and the state file.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace korvexa {

extern QString CurrentConfigFile;   // configuration last chosen in the Open dialog
extern QString PreviousConfigFile;  // the one chosen before it: the loader's fallback

// Writes the state file Korvexa.KXD: "Version 1.11", LOGfile, CFGfile (empty
// for the scratch configuration), the VIN (lblVIN's caption when globVIN is
// empty or "VIN Not Detected"). A state file that cannot be read (no read
// access, or an empty folder in its place) is replaced.
void savestatefile();

// The four lines of the state file as remembered. A missing line is empty; a
// state file that cannot be read at all (not a regular file, no read access)
// remembers nothing.
struct StateFileLines {
    QString version;
    QString logFile;
    QString configFile;
    QString vin;
};
StateFileLines readstatefile();
// The start-up's reading of the state file: the last log (lastLOGfile), the
// last configuration (lastCFGfile, and CFGfile, the one to load) and the last
// VIN (lastVIN).
void rememberStateFile();
// Where the state file is: Korvexa.KXD in the program's home folder.
QString stateFilePath();

// Loads the configuration CFGfile names (file is overwritten with it) and
// redraws every page. A refused or missing file leaves the configuration on
// screen as it was; haltflag is 0.0 after a successful load. Callers set the
// window caption afterwards.
void Openfile2(QString& file);

// The codes of the supported-parameter catalogue that the configuration file
// at path holds, in its order; none when the file cannot be read, is refused
// or holds no catalogue. Only reads: nothing on screen or in the model changes.
std::vector<uint32_t> configurationCatalogue(const QString& path);

// Empties the page model's items, texts, settings and gauge counts, as a
// close does (no save question, no display, the units flags untouched).
void erasePageModel();

}  // namespace korvexa
