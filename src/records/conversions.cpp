#include "records/conversions.h"
#include "frame/outfiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "align/comppath.h"
#include "records/clstr.h"

namespace {

bool HasPath(const char *Alignment) {
  return Alignment != nullptr && Alignment[0] != 0 && strchr("?*(", Alignment[0]) == nullptr;
}

// Fatal, with the messages of the column walk below, when the compressed
// path holds a column letter other than M, D and I or does not use exactly
// L letters. Counts follow ExpandPath: 0 stands for 1, trailing digits are
// ignored.
void CheckPathLetters(const char *Alignment, unsigned L) {
  uint64 Used = 0;
  uint64 Count = 0;
  bool HasCount = false;
  for (const char *p = Alignment; *p != 0; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      // Past 32 bits ExpandPath stops the run with its own message.
      if (Count <= UINT_MAX) Count = Count * 10 + unsigned(c - '0');
      HasCount = true;
      continue;
    }
    if (c != 'M' && c != 'D' && c != 'I')
      Die("Invalid state in path %c, compressed %s", c, Alignment);
    if (c != 'I') Used += (HasCount && Count > 0) ? Count : 1;
    Count = 0;
    HasCount = false;
  }
  if (Used != L && Used <= UINT_MAX)
    Die("Seq length %u, compressed L %u %s", L, unsigned(Used), Alignment);
}

// The gapped row of one sequence, without line feed, in Row. Fatal for a
// path that does not use exactly the L letters.
void MakeGappedRow(const byte *Seq, unsigned L, const char *Alignment, std::string &Row) {
  Row.clear();
  if (!HasPath(Alignment)) {
    for (unsigned i = 0; i < L; ++i) Row += char(toupper(Seq[i]));
    return;
  }
  // The counts are checked on the compressed text first: a count of
  // billions in a damaged record must fail at once, not after the path has
  // been expanded into gigabytes.
  CheckPathLetters(Alignment, L);
  static std::string Path;
  ExpandPath(Alignment, Path);
  unsigned Pos = 0;  // letters the path has used so far
  for (char c : Path) {
    switch (c) {
    case 'I':
      Row += '-';
      break;
    case 'M':
    case 'D':
      // A path longer than the sequence is counted on, never read past.
      if (Pos < L) Row += char(c == 'M' ? toupper(Seq[Pos]) : tolower(Seq[Pos]));
      ++Pos;
      break;
    default:
      Die("Invalid state in path %c, compressed %s", c, Alignment);
    }
  }
  if (Pos != L) Die("Seq length %u, compressed L %u %s", L, Pos, Alignment);
}

// Sequence indexes of DB sorted by label, for lookups by label.
class LabelIndex {
 public:
  explicit LabelIndex(const SeqDB &DB) : m_DB(DB) {
    const unsigned N = DB.GetSeqCount();
    m_Sorted.resize(N);
    for (unsigned i = 0; i < N; ++i) {
      ProgressStep(i, N, "Indexing .vx file");
      m_Sorted[i] = i;
    }
    // Equal labels stay in file order, so the second entry of a run of
    // equal labels is that label's second occurrence in the file.
    std::sort(m_Sorted.begin(), m_Sorted.end(), [&DB](unsigned a, unsigned b) {
      const int Cmp = strcmp(DB.GetLabel(a), DB.GetLabel(b));
      return Cmp != 0 ? Cmp < 0 : a < b;
    });
    // The label reported is the first one, in file order, that is met again.
    unsigned FirstRepeat = UINT32_MAX;
    for (unsigned k = 1; k < N; ++k) {
      const bool SameAsPrev = strcmp(DB.GetLabel(m_Sorted[k - 1]), DB.GetLabel(m_Sorted[k])) == 0;
      const bool PrevStartsRun =
          k == 1 || strcmp(DB.GetLabel(m_Sorted[k - 2]), DB.GetLabel(m_Sorted[k - 1])) != 0;
      if (SameAsPrev && PrevStartsRun && m_Sorted[k] < FirstRepeat) FirstRepeat = m_Sorted[k];
    }
    if (FirstRepeat != UINT32_MAX)
      Die("Duplicate FASTA label in input '%s'", DB.GetLabel(FirstRepeat));
  }

  // Fatal when Label is not in the set.
  unsigned Find(const char *Label) const {
    auto It = std::lower_bound(
        m_Sorted.begin(), m_Sorted.end(), Label,
        [this](unsigned i, const char *s) { return strcmp(m_DB.GetLabel(i), s) < 0; });
    if (It == m_Sorted.end() || strcmp(m_DB.GetLabel(*It), Label) != 0)
      Die("Label not found (inconsistent use of --trunclabel?) '%s'", Label);
    return *It;
  }

 private:
  const SeqDB &m_DB;
  std::vector<unsigned> m_Sorted;
};

}  // namespace

void WriteGappedSeq(FILE *f, const byte *Seq, unsigned L, const char *Alignment) {
  static std::string Row;
  MakeGappedRow(Seq, L, Alignment, Row);
  Row += '\n';
  WriteStdioFile(f, Row.data(), SIZE(Row));
}

void ToFASTA(const VXFile &VX, const std::string &FileName, const SeqDB &DB,
             const std::string &Types) {
  if (Types.find_first_of("LD") != std::string::npos) Die("Invalid --types, L and D not allowed");
  LabelIndex Index(DB);

  // Every chosen record is resolved and its row checked before the output
  // is created: a bad record must not leave a file that looks complete.
  const std::vector<unsigned> &Order = VX.GetOrder();
  const unsigned N = SIZE(Order);
  std::vector<unsigned> SeqIndexes(N, UINT32_MAX);
  std::string Row;
  for (unsigned k = 0; k < N; ++k) {
    VXRecord Rec = VX.GetRecord(Order[k]);
    if (Types.find(Rec.Type) == std::string::npos) continue;
    unsigned SeqIndex = Index.Find(Rec.QueryLabel);
    MakeGappedRow(DB.GetSeq(SeqIndex), DB.GetSeqLength(SeqIndex), Rec.Alignment, Row);
    SeqIndexes[k] = SeqIndex;
  }

  FILE *f = CreateOutputFile(FileName);
  for (unsigned k = 0; k < N; ++k) {
    ProgressStep(k, N, "Writing %s", FileName.c_str());
    const unsigned SeqIndex = SeqIndexes[k];
    if (SeqIndex == UINT32_MAX) continue;
    VXRecord Rec = VX.GetRecord(Order[k]);
    if (Rec.Type == 'H')
      fprintf(f, ">%u|%.1f%%|%s\n", Rec.ClusterNr, Rec.PctId, Rec.QueryLabel);
    else
      fprintf(f, ">%u|*|%s\n", Rec.ClusterNr, Rec.QueryLabel);
    WriteGappedSeq(f, DB.GetSeq(SeqIndex), DB.GetSeqLength(SeqIndex), Rec.Alignment);
  }
  CloseOutputFile(f, FileName);
}
