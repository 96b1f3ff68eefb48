// The length order of a sequence file, checked before a run that needs it
// does any work: one pass over the text that counts the letters of each
// record as the streaming reader (SFasta) counts them, copying nothing.
#pragma once

#include "frame/myutils.h"

#include <string>

// False when FileName is not a regular file (a pipe or standard input cannot
// be read twice, so its order is checked as its records come). Otherwise
// true, with Record the number (1-based) of the first record longer than the
// record before it, or 0 when no record is; Length and PrevLength are then
// its letter count and that of the record before it.
bool FindFirstLongerRecord(const std::string &FileName, uint64 &Record, unsigned &Length,
                           unsigned &PrevLength);
