#include "seqs/mergesort.h"

#include "frame/myutils.h"
#include "frame/outfiles.h"
#include "seqs/inputcheck.h"
#include "seqs/inputstream.h"
#include "seqs/sfasta.h"
#include "seqs/sortbylength.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

unsigned GetSplitBytes(double SplitMb) {
  const double Bytes = std::trunc(SplitMb * 1e6);
  if (!(Bytes >= 0.0 && Bytes <= double(UINT32_MAX)))
    Die("--split %g out of range, partition size must be 0 to 4294.967295 Mb", SplitMb);
  return unsigned(Bytes);
}

namespace {
// The private folder of the partition files; "." until one is made.
std::string g_ScratchDir = ".";
bool g_HaveScratchDir = false;
}  // namespace

std::string GetSplitFileName(unsigned j, const char *Prefix) {
  return g_ScratchDir + "/" + Prefix + "." + std::to_string(j) + ".tmp";
}

unsigned FindLastRecordStart(const byte *Buffer, unsigned Bytes) {
  if (Bytes == 0)
    return 0;
  for (unsigned Pos = Bytes - 1; Pos > 0; --Pos)
    if (Buffer[Pos] == '>' && (Buffer[Pos - 1] == '\n' || Buffer[Pos - 1] == '\r'))
      return Pos;
  return 0;
}

namespace {

// Cuts the input into partition files through Buffer (PartBytes bytes, the
// first Filled of them already read from In); returns their number. The stream is read once, front to back: the bytes
// after a partition's last whole record move to the front of the buffer and
// begin the next partition.
unsigned SplitInput(InputStream &In, byte *Buffer, unsigned PartBytes, unsigned Filled) {
  unsigned SplitCount = 0;
  uint64 Pos = 0;
  unsigned Carry = Filled;
  bool AtEnd = false;
  if (PartBytes == 0) {
    byte First;
    if (In.Read(&First, 1) == 1)
      Die("Failed to find '>' in split %u", 0u);
    return 0;
  }
  for (;;) {
    unsigned Bytes = Carry;
    if (!AtEnd) {
      const unsigned Want = PartBytes - Carry;
      const unsigned Got = In.Read(Buffer + Carry, Want);
      Bytes += Got;
      AtEnd = (Got < Want);
    }
    if (Bytes == 0)
      break;
    const unsigned j = SplitCount;
    unsigned Size = 0;
    if (AtEnd) {
      Size = Bytes;
      Log("Read split %u pos=%g bytes=%u\n", j, double(Pos), Size);
      Progress("Reading split %u\n", j);
    } else {
      Log("Read split %u pos=%g bytes=%u\n", j, double(Pos), PartBytes);
      Progress("Reading split %u\n", j);
      // The partition ends just before the last record that starts in the
      // buffer; that record begins the next partition. A '>' inside a label
      // does not start a record.
      Size = FindLastRecordStart(Buffer, PartBytes);
      if (Size == 0)
        Die("Failed to find '>' in split %u", j);
      Log("i=%u SeqStart=%u\n", PartBytes - 1 - Size, Size);
    }

    const std::string FileName = GetSplitFileName(j, "split");
    AddScratchFile(FileName);
    FILE *fSplit = CreateStdioFile(FileName);
    Progress("Writing %s, %s bytes\n", FileName.c_str(), MemBytesToStr(Size));
    WriteStdioFile(fSplit, Buffer, Size);
    CloseOutputFile(fSplit, FileName);

    ++SplitCount;
    Pos += Size;
    Carry = Bytes - Size;
    memmove(Buffer, Buffer + Size, Carry);
  }
  return SplitCount;
}

} // namespace

void WriteOneLineRecord(FILE *f, const char *Label, const byte *Seq, unsigned Length) {
  WriteStdioFile(f, ">", 1);
  WriteStdioFile(f, Label, unsigned(strlen(Label)));
  WriteStdioFile(f, "\n", 1);
  WriteStdioFile(f, Seq, Length);
  WriteStdioFile(f, "\n", 1);
}

bool ExternalSort::MergeSource::Next() {
  Seq = Reader.GetNextSeq();
  if (Seq == nullptr)
    return false;
  Label = Reader.GetLabel();
  Length = Reader.GetSeqLength();
  return true;
}

ExternalSort::~ExternalSort() = default;

void ExternalSort::Split(InputStream &In, byte *Buffer, unsigned PartBytes, unsigned Filled,
                         const std::string &ScratchParent) {
  // Partitions live in a folder of the run's own, so that runs sharing
  // --tmpdir never meet and a user's files there are never touched.
  if (!g_HaveScratchDir) {
    g_ScratchDir = MakeScratchDir(ScratchParent);
    g_HaveScratchDir = true;
  }
  m_SplitCount = SplitInput(In, Buffer, PartBytes, Filled);
  Progress("%u splits done\n", m_SplitCount);
}

void ExternalSort::SortPartitions() {
  m_RecordCount = 0;
  for (unsigned j = 0; j < m_SplitCount; ++j) {
    const std::string SplitFileName = GetSplitFileName(j, "split");
    const std::string SortedFileName = GetSplitFileName(j, "split_sorted");
    AddScratchFile(SortedFileName);
    m_RecordCount += SortFastaFile(SplitFileName, SortedFileName);
    DropScratchFile(SplitFileName);
  }
  Progress("Sorting done\n");
}

void ExternalSort::StartMerge() {
  m_Sources.clear();
  for (unsigned j = 0; j < m_SplitCount; ++j) {
    m_Sources.push_back(std::make_unique<MergeSource>());
    MergeSource &Src = *m_Sources.back();
    Src.FileName = GetSplitFileName(j, "split_sorted");
    Src.Reader.Open(Src.FileName);
    if (!Src.Next())
      Die("Get first seq failed in %s\n", Src.FileName.c_str());
  }
  m_Best = UINT_MAX;
  Progress("Merging\n");
}

bool ExternalSort::Best() {
  // Longest current record; the lowest partition wins ties.
  unsigned Best = 0;
  unsigned BestLength = 0;
  for (unsigned j = 0; j < m_SplitCount; ++j) {
    if (m_Sources[j]->Length > BestLength) {
      Best = j;
      BestLength = m_Sources[j]->Length;
    }
  }
  if (BestLength == 0) {
    m_Best = UINT_MAX;
    return false;
  }
  m_Best = Best;
  const MergeSource &Src = *m_Sources[Best];
  m_Label = Src.Label;
  m_Seq = Src.Seq;
  m_Length = Src.Length;
  return true;
}

void ExternalSort::Advance() {
  asserta(m_Best < m_SplitCount, "mergesort", 150);
  MergeSource &Src = *m_Sources[m_Best];
  m_Best = UINT_MAX;
  if (!Src.Next()) {
    Src.Reader.Close();
    Src.Length = 0;
    Progress("\n");
    Progress("Delete %s\n", Src.FileName.c_str());
    DropScratchFile(Src.FileName);
  }
}

void ExternalSort::Finish() {
  for (auto &Src : m_Sources) {
    Src->Reader.Close();
    DropScratchFile(Src->FileName);
  }
  m_Sources.clear();
  if (g_HaveScratchDir) {
    DropScratchDir(g_ScratchDir);
    g_ScratchDir = ".";
    g_HaveScratchDir = false;
  }
}
