// The gap-penalty parser: ParseGapStr on the whole text, then the text cut
// at its first newline into --gapopen and --gapext for AlnParams::Init. The
// first byte chooses the alphabet. Two short sequences are then aligned with
// the scores the text gave (infinite and zero penalties included): the path
// must use every letter of both.
#include "fuzz_common.h"
#include "align/alnparams.h"
#include "align/dp.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  if (Size == 0) return 0;
  const bool Nucleo = (Data[0] & 1) != 0;
  const std::string Text((const char *)Data + 1, Size - 1);

  float v[6] = {1, 1, 1, 1, 1, 1};
  if (RunFatalAware([&] { ParseGapStr(Text, v[0], v[1], v[2], v[3], v[4], v[5]); })) {
    // A stored value is a negated penalty; untouched ones keep 1.
    for (float x : v)
      if (std::isnan(x) || (x > 0 && x != 1)) HarnessFailure("gap value %g", double(x));
  }

  const size_t NewLine = Text.find('\n');
  AlnScoring Scoring;
  Scoring.GapOpen = Text.substr(0, NewLine);
  Scoring.GapExt = (NewLine == std::string::npos) ? std::string() : Text.substr(NewLine + 1);
  AlnParams AP;
  if (RunFatalAware([&] { AP.Init(Nucleo, Scoring); })) {
    AP.Is2();
    AP.Is4();
    AP.LogMe();
    static const byte A[] = "ACGTTGCAAC";
    static const byte B[] = "ACGATGCCAGGT";
    const SegPair SP = MakeWholeSegPair("a", A, 10, "b", B, 12);
    const char *Path = ViterbiFast(SP, AP);
    unsigned UsedA = 0, UsedB = 0;
    for (const char *p = Path; *p != 0; ++p) {
      UsedA += (*p == 'M' || *p == 'D');
      UsedB += (*p == 'M' || *p == 'I');
    }
    if (UsedA != 10 || UsedB != 12) HarnessFailure("path %s", Path);
  }
  return 0;
}
