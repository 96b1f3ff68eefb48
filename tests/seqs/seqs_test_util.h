// Helpers for the sequence-layer tests: a scratch folder per test and whole
// file reads and writes.
#pragma once

#include "frame/myutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Each test gets an empty scratch folder and quiet, default options.
class SeqsTest : public ::testing::Test {
protected:
  std::string m_Dir;

  void SetUp() override {
    ResetOptionsForTest();
    opt_quiet = true;
    std::string Templ = (std::filesystem::temp_directory_path() / "vxseqsXXXXXX").string();
    ASSERT_NE(mkdtemp(Templ.data()), nullptr);
    m_Dir = Templ;
  }

  void TearDown() override {
    CloseLogFile();
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
  }

  std::string Path(const std::string &Name) const { return m_Dir + "/" + Name; }

  std::string WriteFile(const std::string &Name, const std::string &Bytes) const {
    const std::string FileName = Path(Name);
    std::ofstream f(FileName, std::ios::binary);
    f.write(Bytes.data(), std::streamsize(Bytes.size()));
    return FileName;
  }

  static std::string ReadFile(const std::string &FileName) {
    std::ifstream f(FileName, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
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
