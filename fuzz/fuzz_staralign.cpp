// The star-alignment input: annotated FASTA through the whole --staralign
// command. What it writes must read back as FASTA.
#include "fuzz_common.h"
#include "cmd/commands.h"
#include "seqs/seqdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  opt_staralign = WriteScratchFile("in.fa", Data, Size);
  opt_output = ScratchDir() + "out.fa";
  if (!RunFatalAware([] { CmdStarAlign(); })) return 0;
  SeqDB Out;
  std::string Message;
  if (!RunFatalAware([&] { Out.FromFasta(opt_output); }, &Message))
    HarnessFailure("output not FASTA: %s", Message.c_str());
  return 0;
}
