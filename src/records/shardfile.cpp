/*
 * Writes and reads shard files: a header naming the run and its slice, records of one kind, then a
 * trailer of record count, CRC-32 and end mark. ShardWriter sends every field through PutBytes,
 * which keeps a running CRC; Create must come first and Close last, since Close writes the trailer
 * from that CRC and the record count. ShardReader::Open checks the magic, layout, trailer and
 * (optionally) checksum before it reads the header. Each Play, ReadSearch or ReadIndex call then
 * reads one record and counts down m_Left, and CheckEnd confirms that every record and byte was
 * used. Every length the reader meets is bounded by the bytes left before the trailer, and every
 * index is checked against the store, input or slice before use.
 */
#include "records/shardfile.h"

#include <cmath>
#include <cstring>
#include <zlib.h>

#include "frame/outfiles.h"

// Create writes this right after the magic, and Open dies on any other value.
const unsigned ShardLayout = 4;

namespace {

// The first bytes of every shard file, and the mark after its last record.
// The layout number follows the magic; the files of the first layouts held
// their kind (1 or 2) there, so they read as layouts 1 and 2.
const char ShardMagic[8] = {'V', 'X', 'S', 'H', 'A', 'R', 'D', '1'};
// Open reads this as the file's last 8 bytes, so a file whose Close never finished lacks it.
const uint64 EndMark = 0x21444e4548534156ull;  // "VASHEND!"
// After the records: their number (4 bytes), the checksum (4) and the end
// mark (8).
const unsigned TrailerBytes = 16;

// WriteSearch and ReadSearch store every field of a search record one by
// one: a field added to BatchQuery or AlnCheckStats (their sizes change)
// must be added to both, with a new ShardLayout. The records are standalone
// searches (SearchAll's Standalone), whose fields of a batch (InBatch, the
// seed words and bits, MaySeed, NewCounts, an alignment's New) stay clear
// and are not stored.
static_assert(sizeof(BatchQuery) == 464 && sizeof(BatchQuery::Aln) == 88 &&
                  sizeof(AlnCheckStats) == 64,
              "BatchQuery changed: store its new fields in WriteSearch and ReadSearch");

// Limits that a sane shard never reaches: a damaged count stops with a
// message instead of a huge allocation.
const unsigned MaxStringBytes = 1u << 30;

// The counters stop at this many shared words.
const unsigned MaxWordCount = 0xffffu;

// Little-endian whatever the host order: byte i holds bits 8i to 8i+7, so 0x01020304 is written as
// 04 03 02 01.
void EncodeU32(unsigned x, byte *b) {
  for (int i = 0; i < 4; ++i) b[i] = byte(x >> (8 * i));
}
void EncodeU64(uint64 x, byte *b) {
  for (int i = 0; i < 8; ++i) b[i] = byte(x >> (8 * i));
}
// Rebuilds from the highest byte down, so the bytes 04 03 02 01 give 0x01020304 again.
unsigned DecodeU32(const byte *b) {
  unsigned x = 0;
  for (int i = 3; i >= 0; --i) x = (x << 8) | b[i];
  return x;
}
uint64 DecodeU64(const byte *b) {
  uint64 x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | b[i];
  return x;
}
// memcpy copies the bit pattern unchanged, so BitsDouble gives back exactly the double that was
// stored.
uint64 DoubleBits(double x) {
  uint64 u;
  memcpy(&u, &x, 8);
  return u;
}
double BitsDouble(uint64 u) {
  double x;
  memcpy(&x, &u, 8);
  return x;
}

// Same encoding as PutU32, but into a memory buffer, so the hits buffered in m_Hits have the same
// byte layout as fields written directly.
void AppendU32(std::vector<byte> &v, unsigned x) {
  byte b[4];
  EncodeU32(x, b);
  v.insert(v.end(), b, b + 4);
}
void AppendU64(std::vector<byte> &v, uint64 x) {
  byte b[8];
  EncodeU64(x, b);
  v.insert(v.end(), b, b + 8);
}

// zlib's crc32 takes a uInt length, so long buffers are fed in pieces of at most 2^30 bytes;
// chaining c gives the same CRC as one call over all bytes.
unsigned long Crc(unsigned long c, const void *p, size_t n) {
  const Bytef *b = (const Bytef *)p;
  while (n > 0) {
    const uInt k = uInt(n < (1u << 30) ? n : (1u << 30));
    c = crc32(c, b, k);
    b += k;
    n -= k;
  }
  return c;
}

// A NaN fails both comparisons, so it is refused along with values outside [0, 1].
bool IsIdentity(double x) { return x >= 0.0 && x <= 1.0; }

}  // namespace

bool ShardIdentity::operator==(const ShardIdentity &o) const {
  return CmdLine == o.CmdLine && InputName == o.InputName && InputBytes == o.InputBytes &&
         InputHash == o.InputHash && InputRecords == o.InputRecords && LibName == o.LibName &&
         LibBytes == o.LibBytes && LibHash == o.LibHash;
}

// Products are taken in 64 bits so i * Total cannot overflow; i must be at least 1. Total 10, n 3:
// slice 1 is [0, 3), slice 2 is [3, 6), slice 3 is [6, 10). Slice i's End equals slice i+1's
// First, so the slices tile [0, Total) with no gap or overlap.
void ShardSlice(unsigned Total, unsigned i, unsigned n, unsigned &First, unsigned &End) {
  First = unsigned(uint64(i - 1) * Total / n);
  End = unsigned(uint64(i) * Total / n);
}

bool ParseShardPair(const std::string &Text, unsigned &i, unsigned &n) {
  const size_t Slash = Text.find('/');
  // A missing slash or an empty side is refused; a second slash lands in the right part and fails
  // the digit test.
  if (Slash == std::string::npos || Slash == 0 || Slash + 1 == Text.size()) return false;
  uint64 v[2] = {0, 0};
  const std::string Parts[2] = {Text.substr(0, Slash), Text.substr(Slash + 1)};
  for (int k = 0; k < 2; ++k) {
    // Seven digits at most keeps each value far below any overflow before the range test.
    if (Parts[k].size() > 7) return false;
    for (char c : Parts[k]) {
      if (c < '0' || c > '9') return false;
      v[k] = v[k] * 10 + unsigned(c - '0');
    }
  }
  // "3/2" and "0/5" fail here, "1/1" and "2/5" pass.
  if (v[0] < 1 || v[0] > v[1] || v[1] > 1000000) return false;
  i = unsigned(v[0]);
  n = unsigned(v[1]);
  return true;
}

// Reads 1 MiB blocks; each 8-byte word is mixed in by xor, multiply and a xor-shift, and Bytes
// totals what was read.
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
    // fread returns a short block only at end of file or on error, so only the file's last block
    // can leave a tail shorter than 8 bytes.
    if (k < n) {
      uint64 w = 0;
      memcpy(&w, Buf.data() + k, n - k);
      Hash = (Hash ^ w) * 0x9e3779b97f4a7c15ull;
      Hash ^= Hash >> 31;
    }
    Bytes += n;
    // A short read ends the loop; ferror tells a failed read from end of file. A file that is an
    // exact multiple of the buffer ends with a read of zero bytes.
    if (n < Buf.size()) {
      if (ferror(f)) Die("Cannot read %s", Path.c_str());
      break;
    }
  }
  CloseStdioFile(f);
}

// Writer and reader both hash each query's label so a record can be matched to its query without
// storing the label.
uint64 HashLabel(const char *Label) {
  uint64 h = 0xcbf29ce484222325ull;
  for (const char *p = Label; *p != 0; ++p) {
    h ^= (unsigned char)*p;
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---- Writing ----

void ShardWriter::PutBytes(const void *p, size_t n) {
  // Every byte of the file passes here, so m_Crc covers all of it from the magic on.
  if (n == 0) return;
  if (fwrite(p, 1, n, m_f) != n) Die("Cannot write %s", m_Path.c_str());
  m_Crc = Crc(m_Crc, p, n);
}
void ShardWriter::PutU32(unsigned x) {
  byte b[4];
  EncodeU32(x, b);
  PutBytes(b, 4);
}
void ShardWriter::PutU64(uint64 x) {
  byte b[8];
  EncodeU64(x, b);
  PutBytes(b, 8);
}
void ShardWriter::PutF64(double x) { PutU64(DoubleBits(x)); }
// The length goes first and no terminator follows; GetString reads exactly this form.
void ShardWriter::PutString(const std::string &s) {
  PutU32(unsigned(s.size()));
  PutBytes(s.data(), s.size());
}

// Must be called first: it resets the record count and starts the CRC at zlib's initial value. The
// magic and layout also pass through PutBytes, matching Open's checksum, which starts at offset 0.
void ShardWriter::Create(const std::string &Path, const ShardHeader &H) {
  m_Path = Path;
  m_f = CreateOutputFile(Path);
  m_Records = 0;
  m_Crc = crc32(0, Z_NULL, 0);
  PutBytes(ShardMagic, sizeof(ShardMagic));
  PutU32(ShardLayout);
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

// Hits are buffered because their count precedes them in the record and is known only when the
// query's outcome arrives. Fields go in the order ReadHit reads them with WithPath: seed, strand
// (a byte in a 32-bit field), identity, query start, seed start, path length and path.
void ShardWriter::OnHit(const SearchHit &Hit) {
  AppendU32(m_Hits, Hit.SeedIndex);
  AppendU32(m_Hits, (unsigned char)Hit.Strand);
  AppendU64(m_Hits, DoubleBits(Hit.FractId));
  AppendU32(m_Hits, Hit.QueryStart);
  AppendU32(m_Hits, Hit.SeedStart);
  AppendU32(m_Hits, unsigned(Hit.Path.size()));
  m_Hits.insert(m_Hits.end(), Hit.Path.begin(), Hit.Path.end());
  ++m_HitCount;
}

// Record: query length, label hash, hit count, the buffered hits, a 0/1 flag, then the best
// accept's seed, strand and identity without places or path (ReadHit with WithPath false). The
// buffer is cleared so the next query starts empty.
void ShardWriter::WriteOutcome(const char *Label, unsigned L, const SearchHit *Best) {
  PutU32(L);
  PutU64(HashLabel(Label));
  PutU32(m_HitCount);
  PutBytes(m_Hits.data(), m_Hits.size());
  PutU32(Best != nullptr ? 1 : 0);
  if (Best != nullptr) {
    PutU32(Best->SeedIndex);
    PutU32((unsigned char)Best->Strand);
    PutF64(Best->FractId);
  }
  m_Hits.clear();
  m_HitCount = 0;
  ++m_Records;
}

// The field order here must equal ReadSearch's exactly; nothing in the file marks where one field
// ends.
void ShardWriter::WriteSearch(const BatchQuery &Q) {
  auto PutVec = [this](const std::vector<unsigned> &v) {
    PutU32(unsigned(v.size()));
    for (unsigned x : v) PutU32(x);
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
    const AlnCheckStats &c = A.Check;
    // The twelve counters go in this fixed order, which ReadSearch's list must repeat.
    for (unsigned x : {c.AlnCount, c.SameHitCount, c.NoHSPCount, c.SameCount, c.HSPIdRejectCount,
                       c.HSPIdRejectFPCount, c.IdErrorCount, c.HitCount, c.FPCount, c.FNCount,
                       c.BadHSPCount, c.HSPIdRejectFNCount})
      PutU32(x);
    PutU64(c.SlowTicks);
    PutU64(c.FastTicks);
  }
  // Written with its full length, so the zero bytes that end each accepted path inside it are
  // kept.
  PutString(Q.Paths);
  PutU32(unsigned(Q.AlnCounters.size()));
  for (double x : Q.AlnCounters) PutF64(x);
  ++m_Records;
}

// The entry count goes first so ReadIndex can compare it with the store before loading anything.
// SaveIndex streams through PutBytes, so its bytes enter the CRC.
void ShardWriter::WriteIndex(const SeedStore &St) {
  PutU32(St.GetEntryCount());
  St.SaveIndex([this](const void *p, size_t n) { PutBytes(p, n); });
  ++m_Records;
}

// Must be called last: the trailer is the record count, the CRC and the end mark, which Open reads
// as the last 16 bytes.
void ShardWriter::Close() {
  PutU32(m_Records);
  // The checksum covers every byte before it.
  const unsigned Sum = unsigned(m_Crc);
  PutU32(Sum);
  PutU64(EndMark);
  CloseOutputFile(m_f, m_Path);
  m_f = nullptr;
}

// ---- Reading ----

ShardReader::~ShardReader() {
  if (m_f != nullptr) fclose(m_f);
}

// Never returns: every refusal of a shard file is fatal and names the file.
void ShardReader::Bad(const char *What) const {
  Die("Shard file %s: %s", m_Path.c_str(), What);
}

// Reads stop at m_BodyEnd, so a record cannot run into the trailer; m_Pos follows the file
// position so CheckEnd can compare it.
void ShardReader::GetBytes(void *p, size_t n) {
  if (n == 0) return;
  if (n > m_BodyEnd - m_Pos) Bad("damaged (a record runs past the end of the records)");
  if (fread(p, 1, n, m_f) != n) Bad("truncated or damaged (not written whole)");
  m_Pos += n;
}
unsigned ShardReader::GetU32() {
  byte b[4];
  GetBytes(b, 4);
  return DecodeU32(b);
}
uint64 ShardReader::GetU64() {
  byte b[8];
  GetBytes(b, 8);
  return DecodeU64(b);
}
double ShardReader::GetF64() { return BitsDouble(GetU64()); }
bool ShardReader::GetFlag() {
  const unsigned x = GetU32();
  if (x > 1) Bad("damaged (a flag is neither 0 nor 1)");
  return x == 1;
}
// The length is checked against a fixed limit and the bytes left before any allocation.
std::string ShardReader::GetString() {
  const unsigned n = GetU32();
  if (n > MaxStringBytes || n > m_BodyEnd - m_Pos) Bad("damaged (string length)");
  std::string s(n, '\0');
  GetBytes(&s[0], n);
  return s;
}
// The caller sets Max; the byte need is computed in 64 bits and checked before the resize.
void ShardReader::GetVector(std::vector<unsigned> &v, unsigned Max) {
  const unsigned n = GetU32();
  if (n > Max || uint64(n) * 4 > m_BodyEnd - m_Pos) Bad("damaged (array length)");
  v.resize(n);
  for (unsigned &x : v) x = GetU32();
}

void ShardReader::Open(const std::string &Path, bool CheckSum) {
  m_Path = Path;
  m_f = OpenStdioFile(Path);
  // Magic and layout number: the 12 bytes before the header.
  byte Head[sizeof(ShardMagic) + 4];
  if (fread(Head, 1, sizeof(Head), m_f) != sizeof(Head) ||
      memcmp(Head, ShardMagic, sizeof(ShardMagic)) != 0)
    Bad("not a shard file");
  // A different layout gets its own message, telling the user to remake the shard rather than
  // calling it damaged.
  const unsigned Layout = DecodeU32(Head + sizeof(ShardMagic));
  if (Layout != ShardLayout)
    Die("Shard file %s has layout %u; this vexlin reads layout %u only: make the shard again with "
        "this vexlin",
        Path.c_str(), Layout, ShardLayout);

  // The record count, the checksum and the end mark close the file: check
  // them first, so that a file cut short or damaged anywhere is refused
  // before anything is read from it.
  if (fseek(m_f, 0, SEEK_END) != 0) Bad("cannot seek");
  const long Size = ftell(m_f);
  // The smallest file that can pass: 12 head bytes plus the 16-byte trailer, 28 bytes.
  if (Size < long(sizeof(Head) + TrailerBytes)) Bad("truncated or damaged (not written whole)");
  byte Trailer[TrailerBytes];
  if (fseek(m_f, Size - long(TrailerBytes), SEEK_SET) != 0 ||
      fread(Trailer, 1, TrailerBytes, m_f) != TrailerBytes)
    Bad("truncated or damaged (not written whole)");
  if (DecodeU64(Trailer + 8) != EndMark) Bad("truncated or damaged (no end mark)");
  // Size minus the end mark (8) and the checksum (4): the same bytes the writer's CRC covered.
  const uint64 Covered = uint64(Size) - 8 - 4;  // up to the record count included
  // Without CheckSum only the trailer's end mark is checked and the records are not hashed.
  if (CheckSum) {
    if (fseek(m_f, 0, SEEK_SET) != 0) Bad("cannot seek");
    unsigned long Sum = crc32(0, Z_NULL, 0);
    std::vector<byte> Buf(1 << 20);
    for (uint64 Done = 0; Done < Covered;) {
      const size_t n = size_t(Covered - Done < Buf.size() ? Covered - Done : Buf.size());
      if (fread(Buf.data(), 1, n, m_f) != n) Bad("truncated or damaged (not written whole)");
      Sum = Crc(Sum, Buf.data(), n);
      Done += n;
    }
    if (unsigned(Sum) != DecodeU32(Trailer + 4))
      Bad("damaged: its checksum does not match its contents");
  }
  // The writer's record count drives m_Left; m_BodyEnd excludes the whole trailer.
  m_Left = DecodeU32(Trailer);
  m_BodyEnd = uint64(Size) - TrailerBytes;
  // Back to the header, which begins right after the magic and layout.
  if (fseek(m_f, long(sizeof(Head)), SEEK_SET) != 0) Bad("cannot seek");
  m_Pos = sizeof(Head);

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
  // Kind and slice are checked only after the whole header is read; every field was already
  // bounded by GetBytes.
  if (m_H.Kind != SHARD_Outcomes && m_H.Kind != SHARD_Searches && m_H.Kind != SHARD_Index)
    Bad("unknown kind");
  if (m_H.Index < 1 || m_H.Index > m_H.Count || m_H.First > m_H.End ||
      m_H.End > m_H.Id.InputRecords)
    Bad("damaged (slice)");
  // A slice of End - First input records can hold at most that many records.
  if (m_Left > m_H.End - m_H.First) Bad("damaged (record count)");
}

// A path over both whole sequences (from QueryStart and SeedStart): M and D
// take a query letter, M and I a target letter.
void ShardReader::CheckPath(const char *Path, size_t n, unsigned L, unsigned TargetL,
                            unsigned QueryStart, unsigned SeedStart) {
  // 64-bit counters, so a long path cannot wrap. QueryStart 2, SeedStart 0, path "MMDMI" ends at q
  // 6 and t 4, passing only when L is 6 and TargetL is 4.
  uint64 q = QueryStart, t = SeedStart;
  for (size_t i = 0; i < n; ++i) {
    const char c = Path[i];
    if (c == 'M' || c == 'D') ++q;
    if (c == 'M' || c == 'I') ++t;
    if (c != 'M' && c != 'D' && c != 'I') Bad("damaged (a path holds letters other than M, D, I)");
  }
  if (q != L || t != TargetL) Bad("damaged (a path does not span query and seed)");
}

// One hit or best accept: the seed, its strand and identity, and (WithPath)
// the places and the path. The query's fields are set by the caller.
void ShardReader::ReadHit(const SeedStore &St, bool WithPath, SearchHit &h) {
  // Field order mirrors OnHit and WriteOutcome; the seed index is bounded before any store lookup.
  h.SeedIndex = GetU32();
  const unsigned Strand = GetU32();
  h.FractId = GetF64();
  if (h.SeedIndex >= St.GetSeedIndexCount())
    Bad("names a seed that does not exist: not of this run");
  // The strands the store holds, as the search reports them.
  const bool StrandOk = St.Settings().Nucleo
                            ? (Strand == '+' || (St.BothStrands() && Strand == '-'))
                            : Strand == '.';
  if (!StrandOk) Bad("damaged (strand)");
  if (!IsIdentity(h.FractId)) Bad("damaged (identity)");
  h.Strand = char(Strand);
  // With both strands each seed has two entries, plus at 2s and minus at 2s + 1: seed 5 on '-' is
  // entry 11.
  const unsigned Entry =
      St.BothStrands() ? 2 * h.SeedIndex + (Strand == '-' ? 1 : 0) : h.SeedIndex;
  h.TargetLabel = St.GetEntryLabel(Entry);
  h.TargetSeq = St.GetEntrySeq(Entry);
  h.TargetLength = St.GetEntryLength(Entry);
  // Best accepts are stored without places or path.
  if (!WithPath) return;
  h.QueryStart = GetU32();
  h.SeedStart = GetU32();
  const unsigned PathLength = GetU32();
  if (PathLength > MaxStringBytes || PathLength > m_BodyEnd - m_Pos) Bad("damaged (path length)");
  h.Path.resize(PathLength);
  GetBytes(&h.Path[0], PathLength);
  // A reject's path is "?" (with --output_rejects).
  if (h.Path == "?") {
    // A reject carries no alignment, so its identity and starts must all be zero.
    if (h.FractId != 0.0 || h.QueryStart != 0 || h.SeedStart != 0) Bad("damaged (reject)");
    return;
  }
  // Uses h.QueryLength, so the caller must set the query fields before calling; Play does.
  CheckPath(h.Path.data(), PathLength, h.QueryLength, h.TargetLength, h.QueryStart, h.SeedStart);
}

bool ShardReader::Play(const char *Label, const byte *Seq, unsigned L, const SeedStore &St,
                       HitSink *Sink, SearchHit &Best) {
  // m_Left counts down once per record; reaching zero early means the input has more queries than
  // the shard holds.
  if (m_Left == 0) Bad("has fewer queries than its slice: not of this input");
  --m_Left;
  const unsigned RecL = GetU32();
  const uint64 RecHash = GetU64();
  // A length or label-hash mismatch means the records and the replayed input have fallen out of
  // step.
  if (RecL != L || RecHash != HashLabel(Label)) Bad("holds another query: not of this input");
  // One SearchHit serves every hit: ReadHit overwrites the seed fields each time while the query
  // fields are set once.
  SearchHit h;
  h.QueryLabel = Label;
  h.QuerySeq = Seq;
  h.QueryLength = L;
  const unsigned HitCount = GetU32();
  for (unsigned k = 0; k < HitCount; ++k) {
    ReadHit(St, true, h);
    // With a null Sink the hits are still read and checked, so the position stays on the record.
    if (Sink != nullptr) Sink->OnHit(h);
  }
  const bool Found = GetFlag();
  if (Found) {
    // Best is reset so no field from an earlier query survives; it is left untouched when nothing
    // was accepted.
    Best = SearchHit();
    Best.QueryLabel = Label;
    Best.QuerySeq = Seq;
    Best.QueryLength = L;
    ReadHit(St, false, Best);
  }
  return Found;
}

void ShardReader::ReadIndex(SeedStore &St) {
  if (m_Left == 0) Bad("holds no index");
  --m_Left;
  // A count differing from the store's means the index was built over another set of seeds.
  const unsigned Entries = GetU32();
  if (Entries != St.GetEntryCount())
    Die("Shard file %s indexes %u store entries, not the %u before this chunk: not of this run",
        m_Path.c_str(), Entries, St.GetEntryCount());
  std::string Why;
  // LoadIndex pulls its bytes through GetBytes, so its reads stay bounded by m_BodyEnd; Why
  // carries its reason for refusing.
  if (!St.LoadIndex([this](void *p, size_t n) { GetBytes(p, n); }, Why)) Bad(Why.c_str());
}

void ShardReader::ReadSearch(BatchQuery &Q, const Ultra &U, unsigned EntryCount) {
  if (m_Left == 0) Bad("has fewer queries than its slice: not of this input");
  --m_Left;
  const unsigned RecL = GetU32();
  const uint64 RecHash = GetU64();
  if (RecL != Q.L || RecHash != HashLabel(Q.Label.c_str()))
    Bad("holds another query: not of this input");
  // Record layout as WriteSearch writes it, each value checked as soon as it is read.
  Q.EntryCount = GetU32();
  if (Q.EntryCount != EntryCount)
    Die("Shard file %s searched %u seeds, not the %u before its chunk: not of this run",
        m_Path.c_str(), Q.EntryCount, EntryCount);
  Q.Step = GetU32();
  Q.MinCount = GetU32();
  unsigned Step = 0, MinCount = 0;
  // Step and minimum count are recomputed from U for this length, so the record must come from the
  // same settings.
  U.GetStepAndMinCount(Q.L, Step, MinCount);
  if (Q.Step != Step || Q.MinCount != MinCount) Bad("damaged (word step)");
  Q.HotCount = GetU32();
  // HotCount then caps the lengths of Visited and VisitedCounts below.
  if (Q.HotCount > EntryCount) Bad("damaged (candidate count)");
  Q.BumpMin = GetU32();
  Q.BumpMax = GetU32();
  if (Q.BumpMax > MaxWordCount) Bad("damaged (bump)");

  // The words of the query, and the candidates the walk reached among the
  // store's entries, in walk order (shared words never rising), with their
  // shared words.
  GetVector(Q.UniqueWords, Q.L);
  const unsigned WordCount = U.GetIndex().GetWordCount();
  for (unsigned w : Q.UniqueWords)
    if (w >= WordCount) Bad("damaged (word)");
  GetVector(Q.Visited, Q.HotCount);
  GetVector(Q.VisitedCounts, Q.HotCount);
  if (Q.VisitedCounts.size() != Q.Visited.size()) Bad("damaged (candidate count)");
  // Counts must never rise in walk order: 7, 7, 5 passes, 5, 7 is refused.
  for (size_t i = 0; i < Q.Visited.size(); ++i)
    if (Q.Visited[i] >= EntryCount || Q.VisitedCounts[i] > Q.UniqueWords.size() ||
        (i > 0 && Q.VisitedCounts[i] > Q.VisitedCounts[i - 1]))
      Bad("damaged (candidate)");

  const unsigned AlnCount = GetU32();
  // 88 bytes per alignment (4 + 4 + 8 + 8 + 12 * 4 + 8 + 8), so a count the remaining bytes cannot
  // hold is refused before the resize.
  if (AlnCount > EntryCount || uint64(AlnCount) * 88 > m_BodyEnd - m_Pos)
    Bad("damaged (alignment count)");
  Q.Alns.resize(AlnCount);
  for (BatchQuery::Aln &A : Q.Alns) {
    A.Entry = GetU32();
    // New is a batch-only field, so it is cleared rather than read.
    A.New = false;
    A.Accepted = GetFlag();
    A.FractId = GetF64();
    A.PathPos = size_t(GetU64());
    AlnCheckStats &c = A.Check;
    for (unsigned *x : {&c.AlnCount, &c.SameHitCount, &c.NoHSPCount, &c.SameCount,
                        &c.HSPIdRejectCount, &c.HSPIdRejectFPCount, &c.IdErrorCount, &c.HitCount,
                        &c.FPCount, &c.FNCount, &c.BadHSPCount, &c.HSPIdRejectFNCount})
      *x = GetU32();
    c.SlowTicks = GetU64();
    c.FastTicks = GetU64();
    if (A.Entry >= EntryCount || !IsIdentity(A.FractId)) Bad("damaged (alignment)");
  }
  Q.Paths = GetString();
  const unsigned CounterCount = GetU32();
  // Exactly COUNTER_Count values per alignment: 3 alignments need 3 * COUNTER_Count.
  if (uint64(CounterCount) != uint64(AlnCount) * COUNTER_Count) Bad("damaged (counters)");
  Q.AlnCounters.resize(CounterCount);
  for (double &x : Q.AlnCounters) {
    x = GetF64();
    if (!std::isfinite(x)) Bad("damaged (counters)");
  }
  // An accepted alignment's path: a whole path to its entry, ended by a
  // zero byte inside the paths.
  const SeedStore &St = U;
  for (const BatchQuery::Aln &A : Q.Alns) {
    // The offset is checked for every alignment, accepted or not; only accepted ones must hold a
    // zero-ended path.
    if (A.PathPos > Q.Paths.size()) Bad("damaged (alignment)");
    if (!A.Accepted) continue;
    const size_t End = Q.Paths.find('\0', A.PathPos);
    if (End == std::string::npos) Bad("damaged (alignment)");
    // Each stored path starts at 0 on both sequences, so it must span the whole query and the
    // whole entry.
    CheckPath(Q.Paths.data() + A.PathPos, End - A.PathPos, Q.L, St.GetEntryLength(A.Entry), 0, 0);
  }
}

// Both the record count and the byte position must land exactly on the trailer.
void ShardReader::CheckEnd() {
  if (m_Left != 0) Bad("has more queries than its slice: not of this input");
  if (m_Pos != m_BodyEnd) Bad("damaged (bytes after its last record)");
}
