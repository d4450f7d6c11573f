#pragma once
#include <QString>

// Where the programs keep their files. $JINGLOX_HOME, when set, is all of them (made when missing).
// Otherwise a program running from a writable directory of its own (a build tree, a copied folder)
// keeps everything beside its executable. An installed program (its directory is not writable, or
// it sits in an installation prefix with share/jinglox beside bin) keeps its settings in
// $XDG_CONFIG_HOME/jinglox and the rest in $XDG_DATA_HOME/jinglox. None ends with a separator.

// The program directory: logs, layouts, the autosave and the resume status. Created on first use
// when installed.
QString AppDir();

// The directory of the settings files (Jinglox.ini, Sequara.ini, Favorite.dir). When installed it
// is created on first use, and then the settings files are copied into it from where an earlier
// version kept them (the per-user data directory, else the executable's directory), so that no
// setting is lost on an update. The originals stay where they are.
QString SettingsDir();

// The full path of a help file: beside the executable; else in the installation's share/jinglox;
// else in the program directory.
QString HelpFilePath(const QString& name);
