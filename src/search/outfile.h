// Closing a result file so that a failed write is never taken for success.
#pragma once

#include <cstdio>
#include <string>

// Flushes f, then closes it with CloseStdioFile. Fatal "Error writing %s,
// errno=%d %s" when the flush fails or any earlier write to f failed (a full
// disk would otherwise leave a cut file behind an exit status of 0).
// Does nothing for a null f.
void CloseOutputFile(FILE *f, const std::string &FileName);
