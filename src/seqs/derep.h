// Dereplication: identical sequences collapsed into uniques with summed
// sizes.
//
// Two sequences are identical when their letters are equal with case
// ignored and U taken as T. A unique keeps the letters and the label of its
// first record as they were read; its size is the sum of its records' sizes
// (a record's ;size=N, 1 without it; see abundance.h). Memory holds the
// letters and the first label of each unique, never a record that repeats
// one: records are added one at a time as a reader hands them out.
#pragma once

#include "frame/myutils.h"

#include <memory>
#include <string>
#include <vector>

class Dereplicator {
 public:
  Dereplicator();
  Dereplicator(const Dereplicator &) = delete;
  Dereplicator &operator=(const Dereplicator &) = delete;

  // Adds one record and returns the index of its unique (uniques are
  // numbered by first appearance from 0). Seq and Label are copied only
  // when the record starts a unique.
  //   @param Seq    L letters, as read
  //   @param Label  terminated; its ;size= field, if any, is its size
  unsigned Add(const byte *Seq, unsigned L, const char *Label);

  unsigned GetUniqueCount() const { return SIZE(m_Uniques); }
  uint64 GetRecordCount() const { return m_Records; }
  // Sum of the sizes of every record added.
  uint64 GetTotalSize() const { return m_TotalSize; }

  uint64 GetSize(unsigned u) const { return m_Uniques[u].Size; }
  const char *GetLabel(unsigned u) const { return m_Uniques[u].Label; }
  unsigned GetSeqLength(unsigned u) const { return m_Uniques[u].Length; }
  // The letters of unique u as its first record had them, into Seq
  // (resized to GetSeqLength(u)).
  void GetSeq(unsigned u, std::string &Seq) const;

  // The uniques of size MinSize or more, by decreasing size, equal sizes by
  // first appearance.
  void GetOrder(uint64 MinSize, std::vector<unsigned> &Order) const;

 private:
  // A unique's key is its letters with case and U folded: packed two bits
  // a letter when every letter is one of ACGT (the common case, a quarter
  // of the memory), else one byte a letter. Raw holds the letters as read
  // only when they differ from what the key gives back (lower case, U).
  struct Unique {
    const byte *Key;
    const byte *Raw;  // null when the key gives the letters back
    const char *Label;
    uint64 Size;
    unsigned Length;
    uint32_t Hash;
    bool Packed;
  };

  std::vector<Unique> m_Uniques;
  std::vector<uint32_t> m_Slots;  // unique index + 1, 0 = empty; size a power of 2
  std::vector<byte> m_Key;        // the key of the record being added
  uint64 m_Records = 0;
  uint64 m_TotalSize = 0;

  // Letters and labels of the uniques, in blocks that never move.
  std::vector<std::unique_ptr<byte[]>> m_Blocks;
  byte *m_Free = nullptr;
  size_t m_FreeBytes = 0;

  byte *Store(const void *Bytes, size_t n);
  void Grow();
};
