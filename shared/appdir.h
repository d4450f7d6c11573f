#pragma once
#include <QString>

// The program directory: $JINGLOX_HOME when set; else the executable's directory when it is
// writable; else the per-user data directory (~/.local/share/jinglox), created on first use.
// Never ends with a separator.
QString AppDir();
