/*
 * Collapses records whose folded letters are equal into uniques, through an open-addressing table
 * whose slots hold indices into m_Uniques. Add encodes each record into m_Key, two bits a letter
 * or one folded byte a letter, hashes it, and probes linearly for a unique with the same hash,
 * length, form and key bytes. A new unique's key, its raw letters when needed, and its label are
 * copied by Store into blocks that never move, so the stored pointers stay valid. Grow rehashes
 * once the table is more than half full.
 */
#include "seqs/derep.h"

#include <algorithm>
#include <cstring>

#include "seqs/abundance.h"

namespace {

// Every byte upper-cased (a-z only), then U taken as T.
struct ByteMap {
  byte To[256];
};

constexpr ByteMap MakeFoldTable() {
  ByteMap t{};
  // Only a-z are raised and every other byte maps to itself, so letters outside ACGT still compare
  // without regard to case in the byte-a-letter key.
  for (unsigned c = 0; c < 256; ++c) t.To[c] = byte(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  t.To[byte('U')] = 'T';
  return t;
}

// Bits 0-1: the code of A, C, G, T in any case (U as T); bit 2: not one of
// them; bit 3: one of them that the packed key does not give back (lower
// case, U).
const byte NOT_ACGT = 4;
const byte NOT_AS_READ = 8;

constexpr ByteMap MakeCodeTable() {
  ByteMap t{};
  for (unsigned c = 0; c < 256; ++c) t.To[c] = NOT_ACGT;
  const char Upper[] = "ACGT";
  const char Lower[] = "acgt";
  for (unsigned i = 0; i < 4; ++i) {
    t.To[byte(Upper[i])] = byte(i);
    // Lower case carries NOT_AS_READ because the packed key gives letters back only in upper case,
    // so Add must keep the raw letters.
    t.To[byte(Lower[i])] = byte(i | NOT_AS_READ);
  }
  t.To[byte('U')] = byte(3 | NOT_AS_READ);
  t.To[byte('u')] = byte(3 | NOT_AS_READ);
  return t;
}

constexpr ByteMap g_Fold = MakeFoldTable();
constexpr ByteMap g_Code = MakeCodeTable();

// Letters are stored in blocks of this size; a larger record gets a block
// of its own.
const size_t BLOCK_BYTES = 4u << 20;

inline uint64 Mix(uint64 h) {
  h ^= h >> 31;
  h *= 0x7fb5d329728ea185ull;
  h ^= h >> 27;
  h *= 0x81dadef4bc2dd44dull;
  h ^= h >> 33;
  return h;
}

// Takes eight bytes at a time, then the zero-padded tail. Seeding with L separates keys that would
// otherwise differ only by trailing zero bytes.
uint32_t HashLetters(const byte *s, unsigned L) {
  uint64 h = 0x9e3779b97f4a7c15ull ^ L;
  unsigned i = 0;
  for (; i + 8 <= L; i += 8) {
    uint64 w;
    memcpy(&w, s + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  uint64 w = 0;
  if (L > i) memcpy(&w, s + i, L - i);
  h = Mix(h ^ w);
  return uint32_t(h ^ (h >> 32));
}

}  // namespace

// 65536 slots, a power of two, so Hash & (size - 1) picks a slot.
Dereplicator::Dereplicator() { m_Slots.assign(1u << 16, 0); }

byte *Dereplicator::Store(const void *Bytes, size_t n) {
  // A request that does not fit starts a new block and leaves the rest of the old one unused. A
  // request larger than BLOCK_BYTES gets a block of exactly its size.
  if (n > m_FreeBytes) {
    const size_t Size = n > BLOCK_BYTES ? n : BLOCK_BYTES;
    m_Blocks.emplace_back(new byte[Size]);
    m_Free = m_Blocks.back().get();
    m_FreeBytes = Size;
  }
  byte *p = m_Free;
  if (n > 0) memcpy(p, Bytes, n);
  m_Free += n;
  m_FreeBytes -= n;
  return p;
}

// Doubles the table when it is half full.
void Dereplicator::Grow() {
  const size_t NewSize = m_Slots.size() * 2;
  // Every slot is cleared and each unique is reinserted from its stored Hash, so no key is hashed
  // again.
  m_Slots.assign(NewSize, 0);
  const size_t Mask = NewSize - 1;
  for (unsigned u = 0; u < SIZE(m_Uniques); ++u) {
    size_t s = m_Uniques[u].Hash & Mask;
    while (m_Slots[s] != 0) s = (s + 1) & Mask;
    m_Slots[s] = u + 1;
  }
}

unsigned Dereplicator::Add(const byte *Seq, unsigned L, const char *Label) {
  const uint64 Size = GetAbundance(Label);
  ++m_Records;
  m_TotalSize = AddSizes(m_TotalSize, Size, Label);

  if (m_Key.size() < size_t(L) + 8) m_Key.resize(size_t(L) + 8);
  byte *Key = m_Key.data();
  // Packed, four letters a byte; the first letter in the low bits.
  byte Flags = 0;
  unsigned i = 0;
  // For "ACGT" the codes 0, 1, 2, 3 pack to 0 | 1<<2 | 2<<4 | 3<<6 = 0xE4.
  for (; i + 4 <= L; i += 4) {
    const byte c0 = g_Code.To[Seq[i]], c1 = g_Code.To[Seq[i + 1]];
    const byte c2 = g_Code.To[Seq[i + 2]], c3 = g_Code.To[Seq[i + 3]];
    Flags |= byte(c0 | c1 | c2 | c3);
    Key[i / 4] = byte((c0 & 3) | (c1 & 3) << 2 | (c2 & 3) << 4 | (c3 & 3) << 6);
  }
  if (i < L) {
    byte b = 0;
    for (unsigned j = 0; i + j < L; ++j) {
      const byte c = g_Code.To[Seq[i + j]];
      Flags |= c;
      b |= byte((c & 3) << (2 * j));
    }
    Key[i / 4] = b;
  }
  const bool Packed = (Flags & NOT_ACGT) == 0;
  bool KeepRaw = (Flags & NOT_AS_READ) != 0;
  unsigned KeyBytes = (L + 3) / 4;
  // One letter outside ACGT, such as N, switches the whole key to folded bytes and overwrites the
  // packed bytes. Raw is then kept only when folding changed a byte, as "acgn" does.
  if (!Packed) {
    for (unsigned k = 0; k < L; ++k) Key[k] = g_Fold.To[Seq[k]];
    KeyBytes = L;
    KeepRaw = L > 0 && memcmp(Key, Seq, L) != 0;
  }
  // The xor moves unpacked keys away from packed ones, which can never match them since Packed is
  // compared.
  const uint32_t Hash = HashLetters(Key, KeyBytes) ^ (Packed ? 0u : 0x5bd1e995u);

  const size_t Mask = m_Slots.size() - 1;
  size_t s = Hash & Mask;
  for (;;) {
    const uint32_t Slot = m_Slots[s];
    if (Slot == 0) break;
    Unique &U = m_Uniques[Slot - 1];
    // Length must be compared because "A" and "AAAA" pack to the same single zero byte. An empty
    // key (KeyBytes 0) skips memcmp.
    if (U.Hash == Hash && U.Length == L && U.Packed == Packed &&
        (KeyBytes == 0 || memcmp(U.Key, Key, KeyBytes) == 0)) {
      U.Size = AddSizes(U.Size, Size, Label);
      return Slot - 1;
    }
    s = (s + 1) & Mask;
  }

  if (m_Uniques.size() >= 0xfffffffeu) Die("Too many unique sequences (more than 2^32 - 2)");
  const unsigned u = SIZE(m_Uniques);
  Unique U;
  U.Key = Store(Key, KeyBytes);
  U.Raw = KeepRaw ? Store(Seq, L) : nullptr;
  U.Label = (const char *)Store(Label, strlen(Label) + 1);
  U.Size = Size;
  U.Length = L;
  U.Hash = Hash;
  U.Packed = Packed;
  m_Uniques.push_back(U);
  // The new unique fills the empty slot where the probe stopped, before Grow rehashes.
  m_Slots[s] = u + 1;
  if (2 * m_Uniques.size() > m_Slots.size()) Grow();
  return u;
}

void Dereplicator::GetSeq(unsigned u, std::string &Seq) const {
  const Unique &U = m_Uniques[u];
  if (U.Raw != nullptr)
    Seq.assign((const char *)U.Raw, U.Length);
  else if (!U.Packed)
    Seq.assign((const char *)U.Key, U.Length);
  else {
    Seq.resize(U.Length);
    for (unsigned i = 0; i < U.Length; ++i) Seq[i] = "ACGT"[(U.Key[i / 4] >> (2 * (i % 4))) & 3];
  }
}

// The index breaks ties, which makes the comparator a total order, so the unstable std::sort gives
// the same order on every run.
void Dereplicator::GetOrder(uint64 MinSize, std::vector<unsigned> &Order) const {
  Order.clear();
  for (unsigned u = 0; u < SIZE(m_Uniques); ++u)
    if (m_Uniques[u].Size >= MinSize) Order.push_back(u);
  // The whole order: size descending, then first appearance ascending.
  std::sort(Order.begin(), Order.end(), [this](unsigned a, unsigned b) {
    const uint64 Sa = m_Uniques[a].Size, Sb = m_Uniques[b].Size;
    return Sa != Sb ? Sa > Sb : a < b;
  });
}
