// The star alignment of one cluster of annotated FASTA records (staralign.h).
#include "msa/staralign.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/myutils.h"
#include "frame/threads.h"

namespace {

inline bool IsUpper(byte c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(byte c) { return c >= 'a' && c <= 'z'; }

// Leading decimal number of the label; 0 when there is none.
unsigned GetClusterNr(const char *Label) { return unsigned(strtol(Label, nullptr, 10)); }

// "<cluster>|*|<label>" marks the seed.
bool IsSeedLabel(const char *Label) {
  const char *Bar = strchr(Label, '|');
  return Bar != nullptr && Bar[1] == '*';
}

// What the first pass learns about a cluster.
struct ClusterShape {
  unsigned SeedIndex = 0;
  unsigned SeedL = 0;
  std::vector<unsigned> IL;  // IL[p]: widest insertion before seed position p
  unsigned TotIL = 0;
};

// Finds the seed and the insertion widths, checking every record of the
// cluster. ShowProgress draws the "Aligning" step per record.
void MeasureCluster(const SeqDB &DB, unsigned ClusterNr, unsigned SeqIndexFrom, unsigned SeqIndexTo,
                    bool ShowProgress, ClusterShape &Shape) {
  const unsigned SeqCount = DB.GetSeqCount();
  asserta(SeqIndexTo >= SeqIndexFrom, "staralign", __LINE__);
  asserta(SeqIndexFrom < SeqCount, "staralign", __LINE__);
  asserta(SeqIndexTo < SeqCount, "staralign", __LINE__);

  unsigned SeedIndex = UINT32_MAX;
  for (unsigned i = SeqIndexFrom; i <= SeqIndexTo; ++i) {
    if (!IsSeedLabel(DB.GetLabel(i))) continue;
    if (SeedIndex != UINT32_MAX)
      Die("> 1 seed found in cluster %u %u, %u (%u-%u)", ClusterNr, SeedIndex, i, SeqIndexFrom,
          SeqIndexTo);
    SeedIndex = i;
  }
  if (SeedIndex == UINT32_MAX) Die("No seed found in cluster %u", ClusterNr);

  const unsigned SeedL = DB.GetSeqLength(SeedIndex);
  Shape.SeedIndex = SeedIndex;
  Shape.SeedL = SeedL;
  Shape.IL.assign(SeedL + 1, 0);
  for (unsigned i = SeqIndexFrom; i <= SeqIndexTo; ++i) {
    if (ShowProgress && i != 0) ProgressStep(i, SeqCount, "Aligning");
    const byte *Seq = DB.GetSeq(i);
    const unsigned L = DB.GetSeqLength(i);
    unsigned SeedPos = 0;
    unsigned Run = 0;
    for (unsigned j = 0; j < L; ++j) {
      const byte c = Seq[j];
      if (IsUpper(c) || c == '-') {
        ++SeedPos;
        Run = 0;
      } else if (IsLower(c)) {
        asserta(SeedPos <= SeedL, "staralign", __LINE__);
        ++Run;
        if (Run > Shape.IL[SeedPos]) Shape.IL[SeedPos] = Run;
      } else {
        // Digits, '.', '*' and the like cannot be told apart as aligned or
        // inserted letters; --vx2fasta never writes them.
        Die("Invalid character '%c' in '%s' (expected letters or '-')", c, DB.GetLabel(i));
      }
    }
    asserta(SeedPos == SeedL, "staralign", __LINE__);
  }
  Shape.TotIL = 0;
  for (unsigned n : Shape.IL) Shape.TotIL += n;
}

// One member row: inserted letters left-aligned in their blocks, '.' for
// the rest of each block. Marks the seed positions where the member
// differs from the seed.
void MakeMemberRow(const byte *Seq, unsigned L, const byte *Seed, const ClusterShape &Shape,
                   std::vector<bool> &SeedDiffers, std::string &Row) {
  const std::vector<unsigned> &IL = Shape.IL;
  Row.clear();
  unsigned SeedPos = 0;
  unsigned j = 0;
  unsigned n = 0;
  for (;;) {
    n = 0;
    while (j < L && IsLower(Seq[j])) {
      Row += char(Seq[j++]);
      ++n;
    }
    if (j == L) break;
    if (n > IL[SeedPos]) AssertFailed("IL <= n", "staralign", __LINE__);
    Row.append(IL[SeedPos] - n, '.');
    const byte c = Seq[j++];
    Row += char(c);
    if (IsUpper(c) && c != Seed[SeedPos]) SeedDiffers[SeedPos] = true;
    ++SeedPos;
  }
  asserta(SeedPos == Shape.SeedL, "staralign", __LINE__);
  if (n > IL[SeedPos]) AssertFailed("IL <= n", "staralign", __LINE__);
  Row.append(IL[SeedPos] - n, '.');
  Row += '\n';
}

void AppendRow(std::string &Out, const char *Label, const std::string &Row) {
  Out += '>';
  Out += Label;
  Out += '\n';
  Out += Row;
}

// The rows of the cluster, appended to Out.
void FormatCluster(std::string &Out, const SeqDB &DB, unsigned SeqIndexFrom, unsigned SeqIndexTo,
                   const ClusterShape &Shape) {
  const unsigned SeedL = Shape.SeedL;
  const byte *Seed = DB.GetSeq(Shape.SeedIndex);
  std::vector<bool> SeedDiffers(SeedL, false);
  std::string Row;
  for (unsigned i = SeqIndexFrom; i <= SeqIndexTo; ++i) {
    if (i == Shape.SeedIndex) continue;
    MakeMemberRow(DB.GetSeq(i), DB.GetSeqLength(i), Seed, Shape, SeedDiffers, Row);
    AppendRow(Out, DB.GetLabel(i), Row);
  }

  Row.clear();
  for (unsigned p = 0; p < SeedL; ++p) {
    Row.append(Shape.IL[p], '.');
    Row += char(SeedDiffers[p] ? tolower(Seed[p]) : Seed[p]);
  }
  Row.append(Shape.IL[SeedL], '.');
  Row += '\n';
  AppendRow(Out, DB.GetLabel(Shape.SeedIndex), Row);
}

// One cluster as found by ForEachCluster.
struct ClusterRange {
  unsigned Nr = 0;
  unsigned From = 0;
  unsigned To = 0;
};

// What a thread makes of one cluster: its rows, or the insertion width that
// has it skipped.
struct ClusterText {
  bool Skipped = false;
  unsigned TotIL = 0;
  std::string Text;
};

// More insertion columns than MaxInsert (0: no limit).
bool SkipForWidth(const ClusterShape &Shape, unsigned MaxInsert) {
  return MaxInsert != 0 && Shape.TotIL > MaxInsert;
}

// Clusters are made in blocks of about this many letters (at least one
// cluster): the rows of one block are held in memory until written.
const uint64 BlockLetters = 4000000;

// Calls Visit(ClusterNr, From, To) for each run of consecutive records with
// the same cluster number, in input order.
template <class F>
void ForEachCluster(const SeqDB &DB, F Visit) {
  const unsigned SeqCount = DB.GetSeqCount();
  if (SeqCount == 0) return;
  unsigned ClusterNr = GetClusterNr(DB.GetLabel(0));
  unsigned From = 0;
  for (unsigned i = 0; i + 1 < SeqCount; ++i) {
    unsigned Next = GetClusterNr(DB.GetLabel(i + 1));
    if (Next != ClusterNr) {
      Visit(ClusterNr, From, i);
      ClusterNr = Next;
      From = i + 1;
    }
  }
  Visit(ClusterNr, From, SeqCount - 1);
}

}  // namespace

bool StarAlignCluster(FILE *f, const SeqDB &DB, unsigned ClusterNr, unsigned SeqIndexFrom,
                      unsigned SeqIndexTo, unsigned MaxInsert) {
  ClusterShape Shape;
  MeasureCluster(DB, ClusterNr, SeqIndexFrom, SeqIndexTo, true, Shape);
  if (SkipForWidth(Shape, MaxInsert)) {
    Log("Cluster %u skipped, TotIL %u\n", ClusterNr, Shape.TotIL);
    return false;
  }
  std::string Out;
  FormatCluster(Out, DB, SeqIndexFrom, SeqIndexTo, Shape);
  WriteStdioFile(f, Out.data(), SIZE(Out));
  return true;
}

void CheckStarClusters(const SeqDB &DB) {
  ClusterShape Shape;
  ForEachCluster(DB, [&](unsigned ClusterNr, unsigned From, unsigned To) {
    MeasureCluster(DB, ClusterNr, From, To, false, Shape);
  });
}

void StarAlignClusters(FILE *f, const SeqDB &DB, unsigned MaxInsert, unsigned ThreadCount,
                       unsigned &SkippedClusters, unsigned &SkippedSeqs) {
  SkippedClusters = 0;
  SkippedSeqs = 0;
  if (ThreadCount <= 1) {
    ForEachCluster(DB, [&](unsigned ClusterNr, unsigned From, unsigned To) {
      if (StarAlignCluster(f, DB, ClusterNr, From, To, MaxInsert)) return;
      ++SkippedClusters;
      SkippedSeqs += To - From + 1;
    });
    return;
  }

  // Threads make the rows of a block of clusters; the calling thread then
  // writes them, the log lines and the progress in input order.
  std::vector<ClusterRange> Block;
  std::vector<ClusterText> Texts;
  uint64 Letters = 0;
  auto Flush = [&]() {
    Texts.resize(Block.size());
    ParallelFor(ThreadCount, SIZE(Block), [&](unsigned, unsigned k) {
      const ClusterRange &C = Block[k];
      ClusterText &T = Texts[k];
      ClusterShape Shape;
      MeasureCluster(DB, C.Nr, C.From, C.To, false, Shape);
      T.Skipped = SkipForWidth(Shape, MaxInsert);
      T.TotIL = Shape.TotIL;
      T.Text.clear();
      if (!T.Skipped) FormatCluster(T.Text, DB, C.From, C.To, Shape);
    });
    const unsigned SeqCount = DB.GetSeqCount();
    for (unsigned k = 0; k < SIZE(Block); ++k) {
      const ClusterRange &C = Block[k];
      for (unsigned i = C.From; i <= C.To; ++i)
        if (i != 0) ProgressStep(i, SeqCount, "Aligning");
      ClusterText &T = Texts[k];
      if (T.Skipped) {
        Log("Cluster %u skipped, TotIL %u\n", C.Nr, T.TotIL);
        ++SkippedClusters;
        SkippedSeqs += C.To - C.From + 1;
      } else {
        WriteStdioFile(f, T.Text.data(), SIZE(T.Text));
      }
      std::string().swap(T.Text);
    }
    Block.clear();
    Letters = 0;
  };
  ForEachCluster(DB, [&](unsigned ClusterNr, unsigned From, unsigned To) {
    ClusterRange C;
    C.Nr = ClusterNr;
    C.From = From;
    C.To = To;
    Block.push_back(C);
    for (unsigned i = From; i <= To; ++i) Letters += DB.GetSeqLength(i);
    if (Letters >= BlockLetters) Flush();
  });
  Flush();
}
