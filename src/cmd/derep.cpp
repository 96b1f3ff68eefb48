// The dereplication command (--derep): identical sequences collapsed into
// uniques, written to --output by decreasing size with ";size=N" labels.
// One streaming pass over the input; --clusters writes each record's unique
// as the record is read.
#include <cstring>
#include <vector>

#include "cmd/commands.h"
#include "cmd/readprogress.h"
#include "frame/outfiles.h"
#include "seqs/abundance.h"
#include "seqs/derep.h"
#include "seqs/sfasta.h"

namespace {

// Letters per line of the FASTA output, as every FASTA the program writes.
const unsigned FASTA_LINE_LENGTH = 80;

void WriteText(FILE *f, const char *s, size_t n) { WriteStdioFile(f, s, unsigned(n)); }

// One row of the --clusters table: the record's label, then its unique's
// label without a size field.
void WriteMapRow(FILE *f, const char *Label, const char *UniqueLabel) {
  WriteText(f, Label, strlen(Label));
  WriteText(f, "\t", 1);
  if (strchr(UniqueLabel, ';') == nullptr)
    WriteText(f, UniqueLabel, strlen(UniqueLabel));
  else {
    const std::string s = StripSize(UniqueLabel);
    WriteText(f, s.data(), s.size());
  }
  WriteText(f, "\n", 1);
}

void WriteUnique(FILE *f, const Dereplicator &D, unsigned u, std::string &Seq) {
  const std::string Label = SetSize(D.GetLabel(u), D.GetSize(u));
  WriteText(f, ">", 1);
  WriteText(f, Label.data(), Label.size());
  WriteText(f, "\n", 1);
  D.GetSeq(u, Seq);
  const unsigned L = SIZE(Seq);
  for (unsigned Pos = 0; Pos < L; Pos += FASTA_LINE_LENGTH) {
    const unsigned n = (L - Pos < FASTA_LINE_LENGTH ? L - Pos : FASTA_LINE_LENGTH);
    WriteStdioFile(f, Seq.data() + Pos, n);
    WriteText(f, "\n", 1);
  }
}

}  // namespace

void CmdDerep() {
  if (opt_derep.empty()) Die("Missing --derep");
  if (opt_output.empty()) Die("Missing --output");

  FILE *fOut = CreateOutputFile(opt_output);
  FILE *fMap = opt_clusters.empty() ? nullptr : CreateOutputFile(opt_clusters);

  SFasta Reader;
  Reader.Open(opt_derep);
  const unsigned Total = ProgressTotal(Reader);
  Dereplicator D;
  unsigned Count = 0;
  for (;;) {
    const byte *Seq = Reader.GetNextSeq();
    if (Seq == nullptr) break;
    const char *Label = Reader.GetLabel();
    const unsigned u = D.Add(Seq, Reader.GetSeqLength(), Label);
    if (fMap != nullptr) WriteMapRow(fMap, Label, D.GetLabel(u));
    if (++Count % 4096 == 0)
      ProgressStep(ProgressPos(Reader, Count, Total), Total, "Dereplicating %s, %u uniques",
                   opt_derep.c_str(), D.GetUniqueCount());
  }
  ProgressStep(LastPos(Total), Total, "Dereplicating %s, %u uniques", opt_derep.c_str(),
               D.GetUniqueCount());
  Reader.Close();

  std::vector<unsigned> Order;
  D.GetOrder(opt_minsize, Order);
  std::string Seq;
  for (unsigned u : Order) WriteUnique(fOut, D, u, Seq);

  const unsigned Dropped = D.GetUniqueCount() - SIZE(Order);
  Progress("%llu records, %u uniques, %u written, %u below --minsize %u\n",
           (unsigned long long)D.GetRecordCount(), D.GetUniqueCount(), SIZE(Order), Dropped,
           opt_minsize);
  Log("Derep %s: %llu records, size sum %llu, %u uniques, %u written, %u below --minsize %u\n",
      opt_derep.c_str(), (unsigned long long)D.GetRecordCount(),
      (unsigned long long)D.GetTotalSize(), D.GetUniqueCount(), SIZE(Order), Dropped,
      opt_minsize);

  if (fMap != nullptr) CloseOutputFile(fMap, opt_clusters);
  CloseOutputFile(fOut, opt_output);
}
