/*
 * Hands out a FASTA file's records in sorted order through the SeqSource calls. Open reads the
 * text into a growing buffer. If the input ends within one partition, the text is parsed into m_DB
 * and ranked by SortOrder; otherwise the buffer and the rest of the stream go to ExternalSort,
 * whose merge yields records one at a time. GetNextSeq takes each record from m_Order, from
 * records GetNucleoShare read ahead, or from the merge, and sets what GetLabel and GetSeqLength
 * report.
 */
#include "seqs/sortedinput.h"

#include "seqs/inputstream.h"
#include "seqs/sortbylength.h"

#include <cstdlib>

SortedInput::~SortedInput() { Close(); }

void SortedInput::Close() {
  // The partitions and their private folder go, used up or not.
  if (m_Merging) m_Merge.Finish();
  m_Merging = false;
  m_DB.Clear();
  m_Order.clear();
  m_Ahead.clear();
  m_AheadPos = 0;
  m_InMemory = false;
  m_MergeCurrent = false;
  m_Count = 0;
  m_Returned = 0;
  m_Label = nullptr;
  m_SeqLength = 0;
}

void SortedInput::Open(const std::string &FileName, double SplitMb,
                       const std::string &ScratchParent, bool ByAbundance) {
  Close();
  const unsigned PartBytes = GetSplitBytes(SplitMb);
  Progress("Reading %s\n", FileName.c_str());
  InputStream In;
  In.Open(FileName);

  // The text is read into a buffer that doubles up to one partition; when
  // the input ends first it is sorted in memory.
  unsigned Capacity = (PartBytes < (1u << 20) ? PartBytes : (1u << 20));
  byte *Buffer = (byte *)malloc(Capacity + 1);
  unsigned Size = 0;
  bool AtEnd = false;
  for (;;) {
    // Checked at the top of the loop so it covers both the first malloc and each realloc.
    if (Buffer == nullptr)
      Die("Out of memory reading %s, %s", FileName.c_str(), MemBytesToStr(double(Capacity)));
    const unsigned Want = Capacity - Size;
    const unsigned Got = In.Read(Buffer + Size, Want);
    Size += Got;
    // A short read means the stream is done. An exact fill reads again, and the next read of zero
    // bytes ends it.
    if (Got < Want) {
      AtEnd = true;
      break;
    }
    // A full partition with no end seen counts as larger than one partition, whatever follows.
    if (Capacity == PartBytes) break;
    // Doubles, but never past PartBytes: with 3 MiB partitions the capacity goes 1, 2, then 3 MiB,
    // since 3 - 2 < 2.
    Capacity = (PartBytes - Capacity < Capacity ? PartBytes : 2 * Capacity);
    Buffer = (byte *)realloc(Buffer, Capacity + 1);
  }

  if (AtEnd) {
    m_InMemory = true;
    m_DB.FromBuffer(Buffer, Size, FileName);
    SortOrder(m_DB, ByAbundance, m_Order);
    m_Count = SIZE(m_Order);
    return;
  }

  if (ByAbundance) {
    free(Buffer);
    Die("%s is larger than --split (%.6g Mb): a sort by abundance is made in memory only; "
        "raise --split",
        FileName.c_str(), SplitMb);
  }
  m_Merging = true;
  // The Size bytes already read are passed along with the stream, and the buffer is freed only
  // after Split.
  m_Merge.Split(In, Buffer, PartBytes, Size, ScratchParent);
  In.Close();
  free(Buffer);
  m_Merge.SortPartitions();
  m_Merge.StartMerge();
  m_Count = m_Merge.GetRecordCount();
}

const byte *SortedInput::NextFromMerge() {
  // The merge's current record stays in place until it has been handed out, so the first call
  // reads Best without advancing.
  if (m_MergeCurrent) m_Merge.Advance();
  m_MergeCurrent = m_Merge.Best();
  if (!m_MergeCurrent) return nullptr;
  m_Label = m_Merge.GetLabel();
  m_SeqLength = m_Merge.GetSeqLength();
  return m_Merge.GetSeq();
}

const byte *SortedInput::GetNextSeq() {
  const byte *Seq = nullptr;
  if (m_InMemory) {
    if (m_Returned < m_Count) {
      const unsigned i = m_Order[m_Returned];
      m_Label = m_DB.GetLabel(i);
      m_SeqLength = m_DB.GetSeqLength(i);
      Seq = m_DB.GetSeq(i);
    }
  } else if (m_AheadPos < SIZE(m_Ahead)) {
    const auto &Rec = m_Ahead[m_AheadPos++];
    m_Label = Rec.first.c_str();
    m_SeqLength = unsigned(Rec.second.size());
    Seq = (const byte *)Rec.second.data();
  } else {
    Seq = NextFromMerge();
  }
  if (Seq == nullptr) {
    m_Label = nullptr;
    m_SeqLength = 0;
    return nullptr;
  }
  ++m_Returned;
  return Seq;
}

double SortedInput::GetNucleoShare() {
  // Sampling needs the first records, so it is allowed only before any record has been handed out.
  if (m_Returned != 0) Die("SFasta::IsNucleo, not at BOF");
  const unsigned MIN_SAMPLE_LETTERS = 256;
  unsigned Total = 0;
  unsigned NucleoCount = 0;
  auto Count = [&](const byte *Seq, unsigned L) {
    Total += L;
    for (unsigned i = 0; i < L; ++i) NucleoCount += IsNucleoLetter(Seq[i]);
  };
  if (m_InMemory) {
    // Whole records are taken until more than 256 letters are seen: with lengths 200 and 100, it
    // stops after both, at 300.
    for (unsigned k = 0; k < m_Count && Total <= MIN_SAMPLE_LETTERS; ++k)
      Count(m_DB.GetSeq(m_Order[k]), m_DB.GetSeqLength(m_Order[k]));
  } else {
    // The merge cannot go back: the sample is kept and handed out first.
    m_Ahead.clear();
    m_AheadPos = 0;
    while (Total <= MIN_SAMPLE_LETTERS) {
      const byte *Seq = NextFromMerge();
      if (Seq == nullptr) break;
      Count(Seq, m_SeqLength);
      m_Ahead.emplace_back(m_Label, std::string((const char *)Seq, m_SeqLength));
    }
    // The sampled records are not yet handed out, so no current label is left visible.
    m_Label = nullptr;
    m_SeqLength = 0;
  }
  // An empty input counts as nucleotide.
  if (Total == 0) return 1.0;
  return double(NucleoCount) / double(Total);
}

double SortedInput::GetPctDone() const {
  // An empty input reports 0 instead of dividing by zero.
  if (m_Count == 0) return 0.0;
  return double(m_Returned) * 100.0 / double(m_Count);
}
