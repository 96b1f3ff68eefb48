// --quarn Yes,No: prints one value of the chimera vote statistic, with the
// odds ratio of --mint, on standard output (and in the log).
#include <cerrno>
#include <cstdlib>
#include <string>
#include "chimera/votesupport.h"
#include "cmd/commands.h"
#include "frame/myutils.h"

namespace {

// A whole number of at most 32 bits, nothing else.
bool ParseCount(const std::string &s, unsigned &n) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  unsigned long long v = strtoull(s.c_str(), nullptr, 10);
  if (v > 0xffffffffull) return false;
  n = unsigned(v);
  return true;
}

}  // namespace

void CmdQuarn() {
  const std::string &Arg = opt_quarn;
  const size_t Comma = Arg.find(',');
  unsigned Yes = 0, No = 0;
  if (Comma == std::string::npos || !ParseCount(Arg.substr(0, Comma), Yes) ||
      !ParseCount(Arg.substr(Comma + 1), No))
    CmdLineError("--quarn needs two whole numbers Yes,No (for example 10,2), got '%s'",
                 Arg.c_str());
  const double Support = VoteSupport(Yes, No, opt_mint);
  printf("VoteSupport(%u, %u, %g) = %.6g\n", Yes, No, opt_mint, Support);
  Log("VoteSupport(%u, %u, %g) = %.6g\n", Yes, No, opt_mint, Support);
}
