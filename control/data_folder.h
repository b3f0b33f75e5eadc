// Where the game keeps its files (the high-score table): the current directory, a folder named
// with --data-dir, or with --user-data the user's data folder after the XDG base directory rules.
#pragma once

#include <string>

namespace control {

// The user's data folder for the game: "$XDG_DATA_HOME/citadelskyguard" when xdgDataHome is an
// absolute path, else "$HOME/.local/share/citadelskyguard" when home is one; empty when neither is
// (either argument may be null).
std::string UserDataFolder(const char* xdgDataHome, const char* home);

// The folder of this run's files: dataDir when given, the user's data folder (from the environment,
// the password database standing in for a missing $HOME) with userData, else empty for the current
// directory. With userData and no home folder it is empty and `warning` says so.
std::string DataFolder(bool userData, const std::string& dataDir, std::string& warning);

// Creates the folder and any missing parent (new ones readable by the user only). True when it
// exists as a folder afterwards; false when a part of it is a file or may not be created.
bool MakeFolders(const std::string& path);

// The path of a file in the folder: the name alone for the current directory (an empty folder).
std::string InFolder(const std::string& folder, const std::string& name);

// A failure of the data folder (a table that cannot be read or written, a last game not kept): one
// line "citadelskyguard: <what>" on stderr, each text once a run; the first of a run is also kept
// for the notice the player sees (TakeDataFolderNotice).
void ReportDataFolderFailure(const std::string& what);
// The notice not shown yet, once: the first failure's text, or empty.
std::string TakeDataFolderNotice();
// Everything reported forgotten (for tests).
void ResetDataFolderReports();

}  // namespace control
