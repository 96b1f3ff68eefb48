// Sharded runs: the queries of one run cut into slices by record position,
// each slice searched by a run of its own (on any machine), and the slices'
// outcomes joined into exactly the outputs one run writes.
//
// A slice is fixed by the input alone: of Total records, slice i of n
// (counting from 1) holds the records [floor((i-1)*Total/n),
// floor(i*Total/n)) in file order.
//
// A shard file holds what its slice covers (the run's identity: command
// line, input, library, the slice) and, for each searched query of the slice
// in input order, the outcome of its search: the hits reported, in their
// order, and the best accept. Joining replays those outcomes through the
// ordinary writers of the clustering engine, so every output comes from the
// same code as in one run.
//
// The parallel search records of a de novo chunk (BatchQuery) are stored in
// shard files of their own kind, and so is the word index of the seeds made
// through a chunk (one record: the store's entry count and the index whole),
// which the next chunk's jobs load instead of listing those seeds' words
// again.
//
// Layout: the magic "VXSHARD1", the layout number (ShardLayout), the
// header, the records, the number of records, the CRC-32 of every byte
// before it and an end mark. Every field is written on its own: numbers as
// little-endian 32- or 64-bit integers, identities as the bits of an IEEE
// double, strings and arrays after their length; no struct is stored as it
// lies in memory. A reader refuses a file of another layout, a file whose
// checksum does not match, and any number that does not fit the input, the
// seeds or the slice, before it uses it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "search/batchsearch.h"
#include "search/clustersink.h"
#include "search/searchhit.h"
#include "search/ultra.h"

// What a shard covers; two shards of one run have equal identities.
struct ShardIdentity {
  std::string CmdLine;  // the options that decide the outputs (ShardCmdLine)
  std::string InputName;
  uint64 InputBytes = 0;
  uint64 InputHash = 0;
  unsigned InputRecords = 0;
  std::string LibName;  // empty: no library
  uint64 LibBytes = 0;
  uint64 LibHash = 0;

  bool operator==(const ShardIdentity &o) const;
};

// The kinds of shard file.
enum ShardKind : unsigned {
  SHARD_Outcomes = 1,  // search outcomes of a slice, joined by the merge
  SHARD_Searches = 2,  // parallel search records of a de novo chunk's slice
  SHARD_Index = 3,     // the word index of the seeds through a de novo chunk
};

// The layout number written by this program and the only one it reads.
extern const unsigned ShardLayout;

struct ShardHeader {
  unsigned Kind = SHARD_Outcomes;
  ShardIdentity Id;
  unsigned Index = 0;  // slice i of Count, from 1
  unsigned Count = 0;
  unsigned First = 0;  // records [First, End) of the input
  unsigned End = 0;
};

// Records [First, End) of slice i (from 1) of n over Total records.
void ShardSlice(unsigned Total, unsigned i, unsigned n, unsigned &First, unsigned &End);

// Reads "i/n" with 1 <= i <= n <= 1,000,000 and nothing else; false when the
// text is not such a pair.
bool ParseShardPair(const std::string &Text, unsigned &i, unsigned &n);

// Size and 64-bit hash of the whole file Path.
void HashWholeFile(const std::string &Path, uint64 &Bytes, uint64 &Hash);

// 64-bit hash of a label (FNV-1a).
uint64 HashLabel(const char *Label);

// Writes one shard file (whole or not at all). SHARD_Outcomes: as a sink of
// the clustering engine, each searched query's hits, then its outcome.
class ShardWriter : public ClusterSink {
 public:
  void Create(const std::string &Path, const ShardHeader &H);

  void OnHit(const SearchHit &Hit) override;
  void OnMember(const char *Label, unsigned L, const SearchHit &Best) override {
    WriteOutcome(Label, L, &Best);
  }
  void OnNewSeed(unsigned, const char *Label, unsigned L) override {
    WriteOutcome(Label, L, nullptr);
  }
  void OnNoHit(const char *Label, unsigned L) override { WriteOutcome(Label, L, nullptr); }

  // SHARD_Searches: one query's parallel search record.
  void WriteSearch(const BatchQuery &Q);

  // SHARD_Index: the word index of St's seeds, its one record.
  void WriteIndex(const SeedStore &St);

  void Close();

 private:
  // Best: the accepted seed, null when none was.
  void WriteOutcome(const char *Label, unsigned L, const SearchHit *Best);
  void PutU32(unsigned x);
  void PutU64(uint64 x);
  void PutF64(double x);
  void PutBytes(const void *p, size_t n);
  void PutString(const std::string &s);

  FILE *m_f = nullptr;
  std::string m_Path;
  unsigned m_Records = 0;
  unsigned long m_Crc = 0;     // of every byte written so far
  std::vector<byte> m_Hits;    // the current query's hits, written with its outcome
  unsigned m_HitCount = 0;
};

// Reads one shard file front to back.
class ShardReader {
 public:
  ShardReader() = default;
  ShardReader(const ShardReader &) = delete;
  ShardReader &operator=(const ShardReader &) = delete;
  ~ShardReader();

  // Opens Path, checks its layout and checksum and reads its header; a file
  // that is no whole shard file of this layout is fatal. Without CheckSum
  // only the header is read (a glance before the file is opened in full).
  void Open(const std::string &Path, bool CheckSum = true);
  const ShardHeader &Header() const { return m_H; }
  const std::string &Path() const { return m_Path; }
  bool AtEnd() const { return m_Left == 0; }

  // SHARD_Outcomes: the next query's outcome, which must be of the query
  // (Label, Seq, L); its hits go to Sink, in their order, filled from
  // the seeds of St (each must name a seed of St, with a strand St stores
  // and a path that spans both sequences). True when a seed was accepted
  // (in Best).
  bool Play(const char *Label, const byte *Seq, unsigned L, const SeedStore &St, HitSink *Sink,
            SearchHit &Best);

  // SHARD_Searches: the next parallel search record, into Q (whose label,
  // letters and length are already set). The record must be a search of
  // the EntryCount entries of U's store that stood before its chunk: its
  // word step, words, candidates and alignments are checked against U.
  void ReadSearch(BatchQuery &Q, const Ultra &U, unsigned EntryCount);

  // SHARD_Index: the index of St's seeds into St, whose index is empty; the
  // index must be one of exactly the entries St holds.
  void ReadIndex(SeedStore &St);

  // After the last record: the end mark must follow.
  void CheckEnd();

 private:
  unsigned GetU32();
  uint64 GetU64();
  double GetF64();
  bool GetFlag();
  void GetBytes(void *p, size_t n);
  std::string GetString();
  void GetVector(std::vector<unsigned> &v, unsigned Max);
  void ReadHit(const SeedStore &St, bool WithPath, SearchHit &h);
  void CheckPath(const char *Path, size_t n, unsigned L, unsigned TargetL, unsigned QueryStart,
                 unsigned SeedStart);
  [[noreturn]] void Bad(const char *What) const;

  FILE *m_f = nullptr;
  std::string m_Path;
  ShardHeader m_H;
  unsigned m_Left = 0;    // records still to read
  uint64 m_Pos = 0;       // bytes read so far
  uint64 m_BodyEnd = 0;   // where the records end (the count and checksum follow)
};
