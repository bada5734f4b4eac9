// The program's folders. What the program reads and what it writes live
// apart, since the folder of an installed executable is not writable:
//  - files that ship with the program (Main.dtc, main.kxh, help pages) are
//    looked up beside the executable, then in the installed data folder;
//  - files the program writes (Korvexa.KXD, file0001.swp) live in the state
//    folder, $XDG_STATE_HOME/korvexa (default ~/.local/state/korvexa);
//  - $KORVEXA_HOME, when set, is the one folder for all of them (read-only
//    files not found there are still looked up beside the executable).
// Paths use "/" and never end in "/".
#pragma once

#include <QString>

#include <optional>

namespace kx {

// The folder of the running executable.
QString executableFolder();
// The installed data folder (<prefix>/share/korvexa).
QString installedDataFolder();

// The state folder (created on first use).
QString stateFolder();
// stateFolder() + "/" + name.
QString stateFile(const QString& name);

// Where a shipped file is found: $KORVEXA_HOME, beside the executable, the
// installed data folder, in this order; when it is nowhere, the path beside
// the executable (so the caller's "file not found" names a sensible path).
QString programFile(const QString& name);

// The program folder for the paths the program builds itself (its scratch
// configuration, a sound named without a folder): $KORVEXA_HOME when set,
// else the state folder.
QString programFolder();

// Tests: shipped files are looked up in this folder (after $KORVEXA_HOME) in
// place of beside the executable and the installed data folder, so that a
// test decides which databases exist; std::nullopt ends it.
void setShippedFolderOverride(std::optional<QString> folder);

}  // namespace kx
