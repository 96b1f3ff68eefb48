// Label fields that carry an abundance and a sample name.
//
// A label is a name followed by fields, each introduced by ';':
//   "read17;size=12;sample=gut3"
// A field is "key=value"; the value runs to the next ';' or to the end of
// the label (white space belongs to the value). Only a field counts: the
// name before the first ';' is never read as one, so a label "size=3" has no
// size field.
//
//   ;size=N     abundance: N is 1 or more, decimal digits only, at most
//               2^64 - 1. A label without the field counts as 1. An empty,
//               non-numeric, overflowing or zero value, or two size fields
//               in one label, stop the run (Die, naming the label).
//   ;sample=S   sample name: S is not empty and holds no tab; otherwise, or
//               when the field appears twice, the run stops (Die).
#pragma once

#include "frame/myutils.h"

#include <string>

// True and the value in Size when Label carries a size field; false and
// Size = 1 when it carries none.
bool GetSize(const char *Label, uint64 &Size);
inline bool GetSize(const std::string &Label, uint64 &Size) { return GetSize(Label.c_str(), Size); }

// The size of Label, 1 when it carries none.
inline uint64 GetAbundance(const char *Label) {
  uint64 Size;
  GetSize(Label, Size);
  return Size;
}
inline uint64 GetAbundance(const std::string &Label) { return GetAbundance(Label.c_str()); }

// Label without its size field (the field and the ';' before it removed);
// Label itself when it has none.
std::string StripSize(const std::string &Label);

// Label with its size field set to Size: the value replaced where the field
// is, otherwise "size=N" appended after a final ';' or ";size=N" appended.
// Size must not be 0.
std::string SetSize(const std::string &Label, uint64 Size);

// True and the name in Sample when Label carries a sample field; false and
// Sample emptied when not.
bool GetSample(const char *Label, std::string &Sample);
inline bool GetSample(const std::string &Label, std::string &Sample) {
  return GetSample(Label.c_str(), Sample);
}

// Dies unless Name is usable as a sample name (not empty, no tab); What
// says where it came from in the message ("--sample", "label r1;sample=").
void CheckSampleName(const std::string &Name, const char *What);

// Sum of two sizes; dies naming Label when it would pass 2^64 - 1.
uint64 AddSizes(uint64 a, uint64 b, const char *Label);
