// Paths and their compressed form.
//
// A path is a NUL-terminated text of M, D and I, one letter per alignment
// column, first column first: M aligns a letter of A with a letter of B, D a
// letter of A with a gap, I a letter of B with a gap. The compressed form
// writes every run longer than one letter as its length followed by the
// letter: MMMMMDDIMMM is 5M2DI3M.
#pragma once

#include "frame/myutils.h"

#include <string>

// Compressed text of Path in a buffer of its own, valid until the next call;
// null for a null path.
const char *CompressPath(const char *Path);

// Replaces Path by the columns of the compressed text. A count of 0 stands
// for 1 and digits at the very end are ignored; the letters are copied as
// they are. A run, or a whole path, longer than a 32-bit length is fatal.
void ExpandPath(const char *Compressed, std::string &Path);
