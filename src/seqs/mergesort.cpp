#include "seqs/mergesort.h"
#include "frame/outfiles.h"

#include "frame/commands.h"
#include "frame/myutils.h"
#include "seqs/inputcheck.h"
#include "seqs/sfasta.h"
#include "seqs/sortbylength.h"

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
// The run's private folder of partition files.
std::string g_ScratchDir = ".";
}  // namespace

std::string GetSplitFileName(unsigned j, const char *Prefix) {
  return g_ScratchDir + "/" + Prefix + "." + std::to_string(j) + ".tmp";
}

std::string GetTmpDirParent() {
  if (optset_tmpdir) return opt_tmpdir;
  const char *Env = getenv("TMPDIR");
  return (Env != nullptr && Env[0] != 0) ? std::string(Env) : std::string(".");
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

// Cuts the input into partition files through Buffer (PartBytes bytes);
// returns their number.
unsigned SplitInput(FILE *fIn, uint64 FileSize, byte *Buffer, unsigned PartBytes) {
  unsigned SplitCount = 0;
  uint64 Pos = 0;
  while (Pos < FileSize) {
    const unsigned j = SplitCount;
    unsigned Size = 0;
    if (FileSize - Pos < PartBytes) {
      Size = unsigned(FileSize - Pos);
      Log("Read split %u pos=%g bytes=%u\n", j, double(Pos), Size);
      Progress("Reading split %u\n", j);
      ReadStdioFile(fIn, Pos, Buffer, Size);
    } else {
      Log("Read split %u pos=%g bytes=%u\n", j, double(Pos), PartBytes);
      Progress("Reading split %u\n", j);
      ReadStdioFile(fIn, Pos, Buffer, PartBytes);
      // The partition ends just before the last record that starts in the
      // buffer; that record is read again with the next partition. A '>'
      // inside a label does not start a record.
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
  }
  return SplitCount;
}

// One sorted partition during the merge: its reader and current record.
// Length 0 marks a partition that is used up.
struct MergeSource {
  SFasta Reader;
  std::string FileName;
  const char *Label = nullptr;
  const byte *Seq = nullptr;
  unsigned Length = 0;

  bool Next() {
    Seq = Reader.GetNextSeq();
    if (Seq == nullptr)
      return false;
    Label = Reader.GetLabel();
    Length = Reader.GetSeqLength();
    return true;
  }
};

void WriteOneLineRecord(FILE *f, const char *Label, const byte *Seq, unsigned Length) {
  WriteStdioFile(f, ">", 1);
  WriteStdioFile(f, Label, unsigned(strlen(Label)));
  WriteStdioFile(f, "\n", 1);
  WriteStdioFile(f, Seq, Length);
  WriteStdioFile(f, "\n", 1);
}

// Merges the sorted partitions into fOut; returns the number of records.
unsigned MergeSplits(unsigned SplitCount, FILE *fOut) {
  std::vector<std::unique_ptr<MergeSource>> Sources;
  for (unsigned j = 0; j < SplitCount; ++j) {
    Sources.push_back(std::make_unique<MergeSource>());
    MergeSource &Src = *Sources.back();
    Src.FileName = GetSplitFileName(j, "split_sorted");
    Src.Reader.Open(Src.FileName);
    if (!Src.Next())
      Die("Get first seq failed in %s\n", Src.FileName.c_str());
  }

  Progress("Merging\n");
  unsigned WrittenCount = 0;
  for (;;) {
    // Longest current record; the lowest partition wins ties.
    unsigned Best = 0;
    unsigned BestLength = 0;
    for (unsigned j = 0; j < SplitCount; ++j) {
      if (Sources[j]->Length > BestLength) {
        Best = j;
        BestLength = Sources[j]->Length;
      }
    }
    if (BestLength == 0)
      break;

    MergeSource &Src = *Sources[Best];
    WriteOneLineRecord(fOut, Src.Label, Src.Seq, Src.Length);
    if (!Src.Next()) {
      Src.Reader.Close();
      Src.Length = 0;
      Progress("\n");
      Progress("Delete %s\n", Src.FileName.c_str());
      DropScratchFile(Src.FileName);
    }
    ++WrittenCount;
    if (WrittenCount % 10000 == 0)
      Progress("%u seqs written\r", WrittenCount);
  }
  return WrittenCount;
}

} // namespace

void CmdMergeSort() {
  if (opt_mergesort.empty())
    Die("Missing --mergesort");
  if (opt_output.empty())
    Die("Missing --output");

  const unsigned PartBytes = GetSplitBytes(opt_split);
  if (opt_split > 2000)
    Warning("--mem %s, may fail on some computers", MemBytesToStr(opt_split * 1e6));

  DieIfDirectory(opt_mergesort);
  FILE *fIn = OpenStdioFile(opt_mergesort);
  const uint64 FileSize = GetFileSize(fIn);
  Log("File size %.3g bytes\n", double(FileSize));
  // A file that is not FASTA is named as such, not through the partition
  // that would otherwise report it.
  if (FileSize > 0) {
    byte First = 0;
    ReadStdioFile(fIn, 0, &First, 1);
    if (First != '>' && First != '<')
      Die("File '%s' is not FASTA or DFA format", opt_mergesort.c_str());
  }

  // Partitions live in a folder of this run's own, so that runs sharing
  // --tmpdir never meet and a user's files there are never touched.
  g_ScratchDir = MakeScratchDir(GetTmpDirParent());
  FILE *fOut = CreateOutputFile(opt_output);

  // The buffer holds one partition, never more than the whole input.
  const unsigned BufferBytes = unsigned(std::min<uint64>(PartBytes, FileSize));
  byte *Buffer = (byte *)mymalloc(BufferBytes);
  const unsigned SplitCount = SplitInput(fIn, FileSize, Buffer, PartBytes);
  CloseStdioFile(fIn);
  Progress("%u splits done\n", SplitCount);
  free(Buffer);

  for (unsigned j = 0; j < SplitCount; ++j) {
    const std::string SplitFileName = GetSplitFileName(j, "split");
    const std::string SortedFileName = GetSplitFileName(j, "split_sorted");
    AddScratchFile(SortedFileName);
    SortFastaFile(SplitFileName, SortedFileName);
    DropScratchFile(SplitFileName);
  }
  Progress("Sorting done\n");

  const unsigned WrittenCount = MergeSplits(SplitCount, fOut);
  DropScratchDir(g_ScratchDir);
  CloseOutputFile(fOut, opt_output);
  Progress("\n");
  Progress("Merge done, %u seqs written\n", WrittenCount);
}
