// Helpers for the sequence-layer tests: files in the test's scratch folder
// and printable byte strings.
#pragma once

#include "kit/testkit.h"

#include <cstdio>
#include <string>

// Each test runs in its empty scratch folder with quiet, default options.
class SeqsTest : public VxTest {
 protected:
  const std::string m_Dir = ScratchDir();

  std::string Path(const std::string &Name) const { return ScratchPath(Name); }

  // Writes Bytes to the file Name of the scratch folder; returns its path.
  std::string WriteFile(const std::string &Name, const std::string &Bytes) const {
    const std::string FileName = Path(Name);
    ::WriteFile(FileName, Bytes);
    return FileName;
  }
};

// Printable form of a byte string for assertion messages.
inline std::string Escaped(const std::string &s) {
  std::string t;
  char Tmp[8];
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\')
      t += char(c);
    else {
      snprintf(Tmp, sizeof(Tmp), "\\x%02x", c);
      t += Tmp;
    }
  }
  return t;
}
