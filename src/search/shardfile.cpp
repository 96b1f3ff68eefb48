/*
 * Writes and reads shard files: a header with the run's identity (command line, input and library
 * by name, size and hash) and its slice, then one record per query of the slice in input order,
 * then the record count and an end mark. A reader's Open checks the header and the tail; Play or
 * ReadSearch then take the records one by one, each checked against its query, and CheckEnd checks
 * that none is left.
 */
#include "search/shardfile.h"

#include <cstring>

#include "frame/outfiles.h"

namespace {

// The first bytes of every shard file, and the mark after its last record.
const char ShardMagic[8] = {'V', 'X', 'S', 'H', 'A', 'R', 'D', '1'};
const uint64 EndMark = 0x21444e4548534156ull;  // "VASHEND!"

// WriteSearch and ReadSearch store every field of a search record: a field
// added to BatchQuery (its size changes) must be added to them too. The
// records are standalone searches (SearchAll's Standalone), whose fields of
// a batch (InBatch, the seed words and bits, MaySeed, NewCounts, an
// alignment's New) stay clear and are not stored.
static_assert(sizeof(BatchQuery) == 464 && sizeof(BatchQuery::Aln) == 88,
              "BatchQuery changed: store its new fields in WriteSearch and ReadSearch");

// Limits that a sane shard never reaches: a damaged count stops with a
// message instead of a huge allocation.
const unsigned MaxStringBytes = 1u << 30;

}  // namespace

// Equal only when every field agrees, the command line included.
bool ShardIdentity::operator==(const ShardIdentity &o) const {
  return CmdLine == o.CmdLine && InputName == o.InputName && InputBytes == o.InputBytes &&
         InputHash == o.InputHash && InputRecords == o.InputRecords && LibName == o.LibName &&
         LibBytes == o.LibBytes && LibHash == o.LibHash;
}

// Slice i of n (counted from 1): each End is the next slice's First, so the slices tile 0..Total;
// Total 10 and n 3 give 0..3, 3..6 and 6..10. The products are taken in 64 bits.
void ShardSlice(unsigned Total, unsigned i, unsigned n, unsigned &First, unsigned &End) {
  First = unsigned(uint64(i - 1) * Total / n);
  End = unsigned(uint64(i) * Total / n);
}

// Parses "i/n", e.g. "3/8". Both parts must be 1 to 7 plain digits (a second slash fails as a
// non-digit), with 1 ≤ i ≤ n ≤ 1000000; on false, i and n are untouched.
bool ParseShardPair(const std::string &Text, unsigned &i, unsigned &n) {
  const size_t Slash = Text.find('/');
  if (Slash == std::string::npos || Slash == 0 || Slash + 1 == Text.size()) return false;
  uint64 v[2] = {0, 0};
  const std::string Parts[2] = {Text.substr(0, Slash), Text.substr(Slash + 1)};
  for (int k = 0; k < 2; ++k) {
    if (Parts[k].size() > 7) return false;
    for (char c : Parts[k]) {
      if (c < '0' || c > '9') return false;
      v[k] = v[k] * 10 + unsigned(c - '0');
    }
  }
  if (v[0] < 1 || v[0] > v[1] || v[1] > 1000000) return false;
  i = unsigned(v[0]);
  n = unsigned(v[1]);
  return true;
}

// Bytes ends as the file's length. A read shorter than the buffer ends the loop, and ferror tells
// an error from end of file; a size that is a multiple of the buffer ends on a zero-byte read.
void HashWholeFile(const std::string &Path, uint64 &Bytes, uint64 &Hash) {
  FILE *f = OpenStdioFile(Path);
  std::vector<unsigned char> Buf(1 << 20);
  Bytes = 0;
  Hash = 0x243f6a8885a308d3ull;
  for (;;) {
    const size_t n = fread(Buf.data(), 1, Buf.size(), f);
    // Eight bytes at a time, the tail padded with zeros (the length is
    // compared as well).
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
      uint64 w;
      memcpy(&w, Buf.data() + k, 8);
      Hash = (Hash ^ w) * 0x9e3779b97f4a7c15ull;
      Hash ^= Hash >> 31;
    }
    // Only the last read can have a tail, since the buffer size is a multiple of 8.
    if (k < n) {
      uint64 w = 0;
      memcpy(&w, Buf.data() + k, n - k);
      Hash = (Hash ^ w) * 0x9e3779b97f4a7c15ull;
      Hash ^= Hash >> 31;
    }
    Bytes += n;
    if (n < Buf.size()) {
      if (ferror(f)) Die("Cannot read %s", Path.c_str());
      break;
    }
  }
  CloseStdioFile(f);
}

// Each byte of the label up to its zero is xored in, then multiplied. Records keep this hash
// instead of the label, to tell whose record they are.
uint64 HashLabel(const char *Label) {
  uint64 h = 0xcbf29ce484222325ull;
  for (const char *p = Label; *p != 0; ++p) {
    h ^= (unsigned char)*p;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Adds the seed's entry and, with Rev, a second entry that RevComp fills with the reverse
// complement. The seed index returned is then half the first entry (entry 10 gives seed 5), which
// EntryOf in Play maps back.
unsigned StoreSeedUnindexed(SeedStore &St, const char *Label, const byte *Seq, unsigned L) {
  St.SeedStore::AllocSeedCount(St.m_SeedCount + (St.m_Rev ? 2 : 1));
  const unsigned Entry = St.AddEntry(Label, nullptr, Seq, L);
  if (!St.m_Rev) return Entry;
  const unsigned RevEntry = St.AddEntry(nullptr, St.m_SeedLabels[Entry], nullptr, L);
  RevComp(Seq, L, St.m_SeedSeqs[RevEntry]);
  return Entry / 2;
}

// ---- Writing ----

void ShardWriter::PutBytes(const void *p, size_t n) {
  // A short write is fatal. Empty puts are skipped, so the null data pointer of an empty string or
  // vector never reaches fwrite. Values go out in the machine's byte order.
  if (n > 0 && fwrite(p, 1, n, m_f) != n) Die("Cannot write %s", m_Path.c_str());
}
void ShardWriter::PutU32(unsigned x) { PutBytes(&x, 4); }
void ShardWriter::PutU64(uint64 x) { PutBytes(&x, 8); }
void ShardWriter::PutF64(double x) { PutBytes(&x, 8); }
void ShardWriter::PutString(const std::string &s) {
  PutU32(unsigned(s.size()));
  PutBytes(s.data(), s.size());
}

void ShardWriter::Create(const std::string &Path, const ShardHeader &H) {
  m_Path = Path;
  m_f = CreateOutputFile(Path);
  m_Records = 0;
  PutBytes(ShardMagic, sizeof(ShardMagic));
  PutU32(H.Kind);
  PutString(H.Id.CmdLine);
  PutString(H.Id.InputName);
  PutU64(H.Id.InputBytes);
  PutU64(H.Id.InputHash);
  PutU32(H.Id.InputRecords);
  PutString(H.Id.LibName);
  PutU64(H.Id.LibBytes);
  PutU64(H.Id.LibHash);
  PutU32(H.Index);
  PutU32(H.Count);
  PutU32(H.First);
  PutU32(H.End);
  // The number of records follows at the end, before the end mark.
}

// Hits are buffered because the record gives the hit count before them, and that count is known
// only at OnOutcome. Each hit takes 28 bytes plus its path; the strand character goes out as 4
// bytes.
void ShardWriter::OnHit(const SearchHit &Hit) {
  auto Put = [this](const void *p, size_t n) {
    const char *c = (const char *)p;
    m_Hits.insert(m_Hits.end(), c, c + n);
  };
  const unsigned Strand = (unsigned char)Hit.Strand;
  const unsigned PathLength = unsigned(Hit.Path.size());
  Put(&Hit.SeedIndex, 4);
  Put(&Strand, 4);
  Put(&Hit.FractId, 8);
  Put(&Hit.QueryStart, 4);
  Put(&Hit.SeedStart, 4);
  Put(&PathLength, 4);
  Put(Hit.Path.data(), PathLength);
  ++m_HitCount;
}

// Ends the query's record: length, label hash, hit count, the buffered hits, a found flag and,
// when found, the best hit's seed index, strand and identity. The buffer is then cleared for the
// next query.
void ShardWriter::OnOutcome(const char *Label, unsigned L, bool Found, const SearchHit &Best) {
  PutU32(L);
  PutU64(HashLabel(Label));
  PutU32(m_HitCount);
  PutBytes(m_Hits.data(), m_Hits.size());
  PutU32(Found ? 1 : 0);
  if (Found) {
    PutU32(Best.SeedIndex);
    PutU32((unsigned char)Best.Strand);
    PutF64(Best.FractId);
  }
  m_Hits.clear();
  m_HitCount = 0;
  ++m_Records;
}

// The field order must match ReadSearch; Check goes out as raw bytes.
void ShardWriter::WriteSearch(const BatchQuery &Q) {
  auto PutVec = [this](const std::vector<unsigned> &v) {
    PutU32(unsigned(v.size()));
    PutBytes(v.data(), v.size() * sizeof(unsigned));
  };
  PutU32(Q.L);
  PutU64(HashLabel(Q.Label.c_str()));
  PutU32(Q.EntryCount);
  PutU32(Q.Step);
  PutU32(Q.MinCount);
  PutU32(Q.HotCount);
  PutU32(Q.BumpMin);
  PutU32(Q.BumpMax);
  PutVec(Q.UniqueWords);
  PutVec(Q.Visited);
  PutVec(Q.VisitedCounts);
  PutU32(unsigned(Q.Alns.size()));
  for (const BatchQuery::Aln &A : Q.Alns) {
    PutU32(A.Entry);
    PutU32(A.Accepted ? 1 : 0);
    PutF64(A.FractId);
    PutU64(A.PathPos);
    PutBytes(&A.Check, sizeof(A.Check));
  }
  PutString(Q.Paths);
  PutU32(unsigned(Q.AlnCounters.size()));
  PutBytes(Q.AlnCounters.data(), Q.AlnCounters.size() * sizeof(double));
  ++m_Records;
}

// The count and the end mark fill the last 12 bytes, where Open looks for them; CloseOutputFile
// makes an earlier failed write fatal.
void ShardWriter::Close() {
  PutU32(m_Records);
  PutU64(EndMark);
  CloseOutputFile(m_f, m_Path);
  m_f = nullptr;
}

// ---- Reading ----

// The record count stands at the end of the file, before the end mark.
ShardReader::~ShardReader() {
  if (m_f != nullptr) fclose(m_f);
}

void ShardReader::Bad(const char *What) const {
  Die("Shard file %s: %s", m_Path.c_str(), What);
}

void ShardReader::GetBytes(void *p, size_t n) {
  if (n > 0 && fread(p, 1, n, m_f) != n) Bad("truncated or damaged (not written whole)");
}
unsigned ShardReader::GetU32() {
  unsigned x;
  GetBytes(&x, 4);
  return x;
}
uint64 ShardReader::GetU64() {
  uint64 x;
  GetBytes(&x, 8);
  return x;
}
double ShardReader::GetF64() {
  double x;
  GetBytes(&x, 8);
  return x;
}
// A length above MaxStringBytes counts as damage before anything is allocated; an empty string
// reads nothing.
std::string ShardReader::GetString() {
  const unsigned n = GetU32();
  if (n > MaxStringBytes) Bad("damaged (string length)");
  std::string s(n, '\0');
  GetBytes(&s[0], n);
  return s;
}

// The magic is read with plain fread, so a short or foreign file gets "not a shard file" rather
// than a truncation message.
void ShardReader::Open(const std::string &Path) {
  m_Path = Path;
  m_f = OpenStdioFile(Path);
  char Magic[sizeof(ShardMagic)];
  if (fread(Magic, 1, sizeof(Magic), m_f) != sizeof(Magic) ||
      memcmp(Magic, ShardMagic, sizeof(Magic)) != 0)
    Bad("not a shard file");
  m_H.Kind = GetU32();
  m_H.Id.CmdLine = GetString();
  m_H.Id.InputName = GetString();
  m_H.Id.InputBytes = GetU64();
  m_H.Id.InputHash = GetU64();
  m_H.Id.InputRecords = GetU32();
  m_H.Id.LibName = GetString();
  m_H.Id.LibBytes = GetU64();
  m_H.Id.LibHash = GetU64();
  m_H.Index = GetU32();
  m_H.Count = GetU32();
  m_H.First = GetU32();
  m_H.End = GetU32();
  if (m_H.Kind != SHARD_Outcomes && m_H.Kind != SHARD_Searches) Bad("unknown kind");
  if (m_H.Index < 1 || m_H.Index > m_H.Count || m_H.First > m_H.End ||
      m_H.End > m_H.Id.InputRecords)
    Bad("damaged (slice)");

  // The record count and the end mark close the file: read them now, so a
  // file cut short is refused before anything is written.
  const long Body = ftell(m_f);
  // The last 12 bytes are the 4-byte record count and the 8-byte end mark; a cut file fails either
  // the seek or the mark check.
  if (fseek(m_f, -12, SEEK_END) != 0) Bad("truncated or damaged (not written whole)");
  m_Left = GetU32();
  if (GetU64() != EndMark) Bad("truncated or damaged (no end mark)");
  // m_Left, the records not yet read, cannot exceed the slice. Play and ReadSearch count it down,
  // and CheckEnd needs it at zero.
  if (m_Left > m_H.End - m_H.First) Bad("damaged (record count)");
  if (fseek(m_f, Body, SEEK_SET) != 0) Bad("cannot seek");
}

// A record from another run can name a seed that this store does not hold yet.
void ShardReader::FillHit(unsigned Entry, const SeedStore &St, SearchHit &h) {
  if (Entry >= St.m_SeedCount) Bad("names a seed that does not exist: not of this run");
  h.TargetLabel = St.m_SeedLabels[Entry];
  h.TargetSeq = St.m_SeedSeqs[Entry];
  h.TargetLength = St.m_SeedLengths[Entry];
}

bool ShardReader::Play(const char *Label, const byte *Seq, unsigned L, const SeedStore &St,
                       SearchHitCallback Callback, SearchHit &Best) {
  if (m_Left == 0) Bad("has fewer queries than its slice: not of this input");
  --m_Left;
  const unsigned RecL = GetU32();
  const uint64 RecHash = GetU64();
  // The length and the label hash must match the query being played, so records of other input
  // stop here.
  if (RecL != L || RecHash != HashLabel(Label)) Bad("holds another query: not of this input");
  SearchHit h;
  h.QueryLabel = Label;
  h.QuerySeq = Seq;
  h.QueryLength = L;
  // With both strands stored, seed 5 is entry 10 on '+' and entry 11 on '-'; otherwise the seed
  // index is the entry.
  auto EntryOf = [&St](unsigned SeedIndex, unsigned Strand) {
    return St.m_Rev ? 2 * SeedIndex + (Strand == '-' ? 1 : 0) : SeedIndex;
  };
  const unsigned HitCount = GetU32();
  // h is reused for every hit; the callback gets the hits in recorded order, with their targets
  // taken from St.
  for (unsigned k = 0; k < HitCount; ++k) {
    h.SeedIndex = GetU32();
    const unsigned Strand = GetU32();
    h.Strand = char(Strand);
    h.FractId = GetF64();
    h.QueryStart = GetU32();
    h.SeedStart = GetU32();
    const unsigned PathLength = GetU32();
    if (PathLength > MaxStringBytes) Bad("damaged (path length)");
    h.Path.resize(PathLength);
    GetBytes(&h.Path[0], PathLength);
    FillHit(EntryOf(h.SeedIndex, Strand), St, h);
    Callback(h);
  }
  const bool Found = (GetU32() != 0);
  // Best is reset and filled only when found; otherwise it is left untouched.
  if (Found) {
    Best = SearchHit();
    Best.QueryLabel = Label;
    Best.QuerySeq = Seq;
    Best.QueryLength = L;
    Best.SeedIndex = GetU32();
    const unsigned Strand = GetU32();
    Best.Strand = char(Strand);
    Best.FractId = GetF64();
    FillHit(EntryOf(Best.SeedIndex, Strand), St, Best);
  }
  return Found;
}

// Q's L and Label must already be set. Fields that are not stored are left as they are, except
// each alignment's New, which is cleared.
void ShardReader::ReadSearch(BatchQuery &Q) {
  if (m_Left == 0) Bad("has fewer queries than its slice: not of this input");
  --m_Left;
  auto GetVec = [this](std::vector<unsigned> &v) {
    const unsigned n = GetU32();
    if (n > MaxStringBytes / 4) Bad("damaged (array length)");
    v.resize(n);
    GetBytes(v.data(), size_t(n) * sizeof(unsigned));
  };
  const unsigned RecL = GetU32();
  const uint64 RecHash = GetU64();
  if (RecL != Q.L || RecHash != HashLabel(Q.Label.c_str()))
    Bad("holds another query: not of this input");
  Q.EntryCount = GetU32();
  Q.Step = GetU32();
  Q.MinCount = GetU32();
  Q.HotCount = GetU32();
  Q.BumpMin = GetU32();
  Q.BumpMax = GetU32();
  GetVec(Q.UniqueWords);
  GetVec(Q.Visited);
  GetVec(Q.VisitedCounts);
  const unsigned AlnCount = GetU32();
  if (AlnCount > MaxStringBytes / 64) Bad("damaged (alignment count)");
  Q.Alns.resize(AlnCount);
  for (BatchQuery::Aln &A : Q.Alns) {
    A.Entry = GetU32();
    A.New = false;
    A.Accepted = (GetU32() != 0);
    A.FractId = GetF64();
    A.PathPos = size_t(GetU64());
    GetBytes(&A.Check, sizeof(A.Check));
  }
  Q.Paths = GetString();
  const unsigned CounterCount = GetU32();
  // Every alignment has COUNTER_Count counters; any other total is damage.
  if (CounterCount != AlnCount * unsigned(COUNTER_Count)) Bad("damaged (counters)");
  Q.AlnCounters.resize(CounterCount);
  GetBytes(Q.AlnCounters.data(), size_t(CounterCount) * sizeof(double));
  // Each alignment must name an entry below EntryCount, and an accepted one's path must start
  // inside Paths.
  for (const BatchQuery::Aln &A : Q.Alns)
    if (A.Entry >= Q.EntryCount || (A.Accepted && A.PathPos >= Q.Paths.size()))
      Bad("damaged (alignment)");
}

void ShardReader::CheckEnd() {
  // Leftover records mean the shard holds more queries than were played.
  if (m_Left != 0) Bad("has more queries than its slice: not of this input");
}
