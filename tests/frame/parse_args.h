// Runs the argument walk on a fresh option table, as main does with the
// program name in front.
#pragma once

#include <string>
#include <vector>

#include "frame/myutils.h"

inline void Parse(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "vexlin");
  std::vector<char *> Argv;
  for (auto &a : Args) Argv.push_back(&a[0]);
  ResetOptionsForTest();
  MyCmdLine(int(Argv.size()), Argv.data());
}
