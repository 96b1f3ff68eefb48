// Checks on input files made before they are read.
#pragma once

#include <string>

// Fatal "Cannot open %s, errno=%d %s" (with EISDIR) when FileName names a
// directory. The system lets a directory be opened for reading and reports a
// meaningless size for it, so without this check a directory given as input
// would fail later with a misleading allocation or read error.
void DieIfDirectory(const std::string &FileName);
