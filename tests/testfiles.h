// Whole-file helpers shared by the unit tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// Binary mode keeps line endings byte for byte; an unopenable file gives an empty string.
inline std::string ReadFile(const std::string &Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces any existing contents.
inline void WriteFile(const std::string &Path, const std::string &Text) {
  std::ofstream f(Path, std::ios::binary);
  f << Text;
}
