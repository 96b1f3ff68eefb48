// The in-memory FASTA parser (SeqDB::FromFasta). The first byte chooses
// --trunclabels; the rest is the file.
#include "fuzz_common.h"
#include "seqs/seqdb.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  if (Size == 0) return 0;
  // Only the low bit of the first byte is used, for --trunclabels; the file starts at the second
  // byte.
  opt_trunclabels = (Data[0] & 1) != 0;
  const std::string Path = WriteScratchFile("in.fa", Data + 1, Size - 1);

  SeqDB DB;
  if (!RunFatalAware([&] { DB.FromFasta(Path); })) return 0;

  // Letters and labels are compacted inside the file's own bytes.
  uint64 Used = 0;
  for (unsigned i = 0; i < DB.GetSeqCount(); ++i) {
    const char *Label = DB.GetLabel(i);
    const byte *Seq = DB.GetSeq(i);
    const unsigned L = DB.GetSeqLength(i);
    // An accepted record with zero letters is a failure, whatever the flags.
    if (L == 0) HarnessFailure("record %u without letters accepted", i);
    const size_t LabelLength = strlen(Label);
    for (size_t k = 0; k < LabelLength; ++k) {
      const char c = Label[k];
      if (c == '\n' || c == '\r' || c == '\t') HarnessFailure("label %u holds byte 0x%02x", i, c);
      if (opt_trunclabels && IsFastaWhite(byte(c))) HarnessFailure("label %u not cut", i);
    }
    for (unsigned k = 0; k < L; ++k)
      if (Seq[k] == '>' || IsFastaWhite(Seq[k]))
        HarnessFailure("record %u letter 0x%02x", i, Seq[k]);
    // Each record counts its letters, its label and one terminating byte: ">x\nACG\n" (7 bytes)
    // uses 1+3+1=5, so compacted records always fit in the file's bytes.
    Used += L + LabelLength + 1;
  }
  if (Used > Size - 1) HarnessFailure("%llu bytes used of %zu", (unsigned long long)Used, Size - 1);

  DB.IsNucleo();
  // The writer runs only for its own checks: its text is discarded and a fatal error in it is
  // tolerated.
  FILE *Out = fopen("/dev/null", "w");
  RunFatalAware([&] {
    for (unsigned i = 0; i < DB.GetSeqCount(); ++i) DB.SeqToFasta(Out, i);
  });
  fclose(Out);
  return 0;
}
