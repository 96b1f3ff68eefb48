// The streaming FASTA reader at window boundaries. The first byte chooses
// --trunclabels and whether the alphabet guess runs first, the second the
// window size (1 to 256 bytes); the rest is the file. The records read
// through the small window must be exactly those read through a window that
// holds the whole file, unless the small one stops with "Sequence too long".
#include "fuzz_common.h"
#include "seqs/sfasta.h"

#include <cstring>
#include <vector>

namespace {

struct Record {
  std::string Label;
  std::string Letters;
  bool operator==(const Record &r) const { return Label == r.Label && Letters == r.Letters; }
};

struct ReadResult {
  bool Ok = false;
  std::string Message;
  int Nucleo = -1;  // -1 when not asked
  std::vector<Record> Records;
};

void CheckRecord(const char *Label, const byte *Seq, unsigned L) {
  if (Label == nullptr) HarnessFailure("record without label");
  if (strchr(Label, '\n') != nullptr) HarnessFailure("newline in label");
  if (opt_trunclabels)
    for (const char *p = Label; *p != 0; ++p)
      if (IsFastaWhite(byte(*p))) HarnessFailure("label not cut at white space");
  for (unsigned k = 0; k < L; ++k)
    if (Seq[k] == '>' || IsFastaWhite(Seq[k])) HarnessFailure("letter 0x%02x", Seq[k]);
}

ReadResult ReadAll(const std::string &Path, unsigned WindowBytes, bool GuessFirst) {
  ReadResult r;
  SFasta SF(WindowBytes);
  r.Ok = RunFatalAware(
      [&] {
        SF.Open(Path);
        if (GuessFirst) r.Nucleo = SF.IsNucleo();
        for (;;) {
          const byte *Seq = SF.GetNextSeq();
          if (Seq == nullptr) break;
          const unsigned L = SF.GetSeqLength();
          CheckRecord(SF.GetLabel(), Seq, L);
          r.Records.push_back(Record{SF.GetLabel(), std::string((const char *)Seq, L)});
          SF.GetPctDone();
        }
        if (SF.GetLabel() != nullptr) HarnessFailure("label left after the end");
      },
      &r.Message);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  if (Size < 2) return 0;
  opt_trunclabels = (Data[0] & 1) != 0;
  const bool GuessFirst = (Data[0] & 2) != 0;
  const unsigned Window = 1u + Data[1];
  const std::string Path = WriteScratchFile("in.fa", Data + 2, Size - 2);

  const ReadResult Whole = ReadAll(Path, unsigned(Size), GuessFirst);
  const ReadResult Small = ReadAll(Path, Window, GuessFirst);

  if (!Whole.Ok) {
    if (Small.Ok)
      HarnessFailure("small window accepted what the whole file refused: %s",
                     Whole.Message.c_str());
    return 0;
  }
  if (!Small.Ok) {
    if (Small.Message.compare(0, 17, "Sequence too long") != 0)
      HarnessFailure("small window failed: %s", Small.Message.c_str());
    if (Small.Records.size() > Whole.Records.size()) HarnessFailure("more records before failure");
    for (size_t i = 0; i < Small.Records.size(); ++i)
      if (!(Small.Records[i] == Whole.Records[i]))
        HarnessFailure("record %zu differs before failure", i);
    return 0;
  }
  if (Small.Nucleo != Whole.Nucleo) HarnessFailure("alphabet guess differs");
  if (Small.Records.size() != Whole.Records.size())
    HarnessFailure("%zu records through the window, %zu whole", Small.Records.size(),
                   Whole.Records.size());
  for (size_t i = 0; i < Small.Records.size(); ++i)
    if (!(Small.Records[i] == Whole.Records[i])) HarnessFailure("record %zu differs", i);
  return 0;
}
