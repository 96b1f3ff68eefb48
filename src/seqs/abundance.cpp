/*
 * Reads and rewrites the ;size= and ;sample= fields of a label. FindField walks the ';' characters
 * and returns the span of the one value whose key follows a ';', so text before the first ';' can
 * never match. GetSize, StripSize, SetSize and GetSample all build on that span and differ only in
 * what they do with it. A bad value stops the run through Die instead of returning an error.
 */
#include "seqs/abundance.h"

#include <cstring>

namespace {

// A field's value: [Begin, End) of the label; FieldStart is the ';' before
// the key. Null Begin when the label has no such field.
struct FieldPos {
  const char *FieldStart = nullptr;
  const char *Begin = nullptr;
  const char *End = nullptr;
};

// Finds the field Key ("size=") of Label; dies when it appears twice.
FieldPos FindField(const char *Label, const char *Key, const char *Name) {
  FieldPos Pos;
  const size_t KeyLen = strlen(Key);
  // Every ';' is visited, not just the first match, so a second copy of Key is found. The key must
  // start right after the ';', so "xsize=" or a key inside another value is not taken.
  for (const char *p = strchr(Label, ';'); p != nullptr; p = strchr(p + 1, ';')) {
    if (strncmp(p + 1, Key, KeyLen) != 0) continue;
    if (Pos.Begin != nullptr) Die("Label has two %s fields: %s", Name, Label);
    Pos.FieldStart = p;
    Pos.Begin = p + 1 + KeyLen;
    const char *e = strchr(Pos.Begin, ';');
    // The value runs to the next ';' or to the terminating NUL. In "r1;size=12;sample=a", Begin
    // points at "12" and End at the ';' before "sample".
    Pos.End = e != nullptr ? e : Pos.Begin + strlen(Pos.Begin);
  }
  return Pos;
}

}  // namespace

bool GetSize(const char *Label, uint64 &Size) {
  Size = 1;
  // Fast path: most labels have no ';' at all.
  if (strchr(Label, ';') == nullptr) return false;
  const FieldPos Pos = FindField(Label, "size=", "size");
  if (Pos.Begin == nullptr) return false;
  if (Pos.Begin == Pos.End) Die("Empty ;size= in label: %s", Label);
  uint64 n = 0;
  for (const char *p = Pos.Begin; p != Pos.End; ++p) {
    if (*p < '0' || *p > '9') Die("Invalid ;size= (not a whole number) in label: %s", Label);
    const uint64 d = uint64(*p - '0');
    // The check comes before the multiply: n * 10 + d fits in 64 bits only while n is at most
    // (UINT64_MAX - d) / 10.
    if (n > (UINT64_MAX - d) / 10) Die("Invalid ;size= (too large) in label: %s", Label);
    n = n * 10 + d;
  }
  if (n == 0) Die("Invalid ;size=0 in label: %s (a size is 1 or more)", Label);
  Size = n;
  return true;
}

std::string StripSize(const std::string &Label) {
  const FieldPos Pos = FindField(Label.c_str(), "size=", "size");
  if (Pos.Begin == nullptr) return Label;
  // From is the field's own ';' and To is the end of its value, so "r1;size=5;sample=a" becomes
  // "r1;sample=a".
  const size_t From = size_t(Pos.FieldStart - Label.c_str());
  const size_t To = size_t(Pos.End - Label.c_str());
  return Label.substr(0, From) + Label.substr(To);
}

std::string SetSize(const std::string &Label, uint64 Size) {
  asserta(Size > 0, "abundance", 58);
  const std::string Value = std::to_string(Size);
  const FieldPos Pos = FindField(Label.c_str(), "size=", "size");
  if (Pos.Begin != nullptr) {
    // Only the value is replaced and the key stays where it was, so "r1;size=5;x" with Size 12
    // gives "r1;size=12;x".
    const size_t From = size_t(Pos.Begin - Label.c_str());
    const size_t To = size_t(Pos.End - Label.c_str());
    return Label.substr(0, From) + Value + Label.substr(To);
  }
  // A label already ending in ';' gets no second ';', so "r1;" becomes "r1;size=N".
  if (!Label.empty() && Label.back() == ';') return Label + "size=" + Value;
  return Label + ";size=" + Value;
}

bool GetSample(const char *Label, std::string &Sample) {
  Sample.clear();
  if (strchr(Label, ';') == nullptr) return false;
  const FieldPos Pos = FindField(Label, "sample=", "sample");
  if (Pos.Begin == nullptr) return false;
  Sample.assign(Pos.Begin, Pos.End);
  if (Sample.empty()) Die("Empty ;sample= in label: %s", Label);
  if (Sample.find('\t') != std::string::npos)
    Die("Sample name with a tab in label: %s (the count table is tab-separated)", Label);
  return true;
}

void CheckSampleName(const std::string &Name, const char *What) {
  if (Name.empty()) Die("Empty sample name (%s)", What);
  if (Name.find('\t') != std::string::npos)
    Die("Sample name with a tab (%s): the count table is tab-separated", What);
}

uint64 AddSizes(uint64 a, uint64 b, const char *Label) {
  // Checked before adding: a + b passes UINT64_MAX exactly when a > UINT64_MAX - b.
  if (a > UINT64_MAX - b) Die("Size sum passes 2^64 - 1 at label: %s", Label);
  return a + b;
}
