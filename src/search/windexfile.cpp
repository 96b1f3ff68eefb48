// The word index saved whole and loaded back: a job that searches the seeds
// of earlier jobs maps in their index instead of listing every seed's words
// again.
//
// Image: the word length, word count, growth step and rule of common lists,
// and the entries it was made for (32-bit numbers); the per-word sizes,
// tails and bit slots (WordCount 32-bit numbers each); then per word part
// its slabs (their number, the units left in the last one, their bytes),
// the places of the chunks of each of its common lists, and the places of
// its free chunks. A place is the same 32-bit number the index uses inside
// (part, slab, unit), so the pieces hold their links unchanged.
#include <algorithm>
#include <cstdlib>

#include "search/windex.h"

namespace {

bool LittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

void PutU32(const Windex::PutFn &Put, unsigned x) { Put(&x, 4); }

unsigned GetU32(const Windex::GetFn &Get) {
  unsigned x = 0;
  Get(&x, 4);
  return x;
}

}  // namespace

void Windex::SaveTo(const PutFn &Put) const {
  if (!LittleEndian()) Die("A stored word index needs a little-endian machine");
  PutU32(Put, m_WordLength);
  PutU32(Put, WordCount);
  PutU32(Put, GrowBy);
  PutU32(Put, DenseShare);
  PutU32(Put, DenseMinSize);
  Put(Sizes, size_t(WordCount) * 4);
  Put(Tails, size_t(WordCount) * 4);
  Put(DenseSlots, size_t(WordCount) * 4);
  for (unsigned p = 0; p < WordParts; ++p) {
    const SlabPart &P = m_Parts[p];
    PutU32(Put, unsigned(P.Slabs.size()));
    PutU32(Put, P.SlabLeft);
    for (const byte *Slab : P.Slabs) Put(Slab, SlabBytes);
    // A chunk's place: the slab that holds it.
    std::vector<std::pair<const byte *, unsigned>> Bases;
    for (unsigned s = 0; s < unsigned(P.Slabs.size()); ++s) Bases.emplace_back(P.Slabs[s], s);
    std::sort(Bases.begin(), Bases.end());
    auto PlaceOf = [&](const uint64_t *Chunk) {
      const byte *b = (const byte *)Chunk;
      auto It = std::upper_bound(Bases.begin(), Bases.end(), std::make_pair(b, ~0u));
      asserta(It != Bases.begin(), "windexfile", __LINE__);
      --It;
      const size_t Off = size_t(b - It->first);
      asserta(Off < SlabBytes && Off % 8 == 0, "windexfile", __LINE__);
      return (p << PartShift) | (It->second << SlabShift) | unsigned(Off / 8);
    };
    PutU32(Put, unsigned(P.Bitmaps.size()));
    for (const std::vector<uint64_t *> &Chunks : P.Bitmaps) {
      PutU32(Put, unsigned(Chunks.size()));
      for (const uint64_t *c : Chunks) PutU32(Put, PlaceOf(c));
    }
    PutU32(Put, unsigned(P.FreeChunks.size()));
    for (const uint64_t *c : P.FreeChunks) PutU32(Put, PlaceOf(c));
  }
}

bool Windex::LoadFrom(const GetFn &Get, unsigned EntryCount, std::string &Why) {
  if (!LittleEndian()) Die("A stored word index needs a little-endian machine");
  for (const SlabPart &P : m_Parts)
    asserta(P.Slabs.empty() && P.Bitmaps.empty(), "windexfile", __LINE__);
  const unsigned w = GetU32(Get), n = GetU32(Get), g = GetU32(Get), Share = GetU32(Get),
                 MinSize = GetU32(Get);
  if (w != m_WordLength || n != WordCount || g != GrowBy || Share != DenseShare ||
      MinSize != DenseMinSize) {
    Why = "an index of other words (word length " + std::to_string(w) + ")";
    return false;
  }
  Get(Sizes, size_t(WordCount) * 4);
  Get(Tails, size_t(WordCount) * 4);
  Get(DenseSlots, size_t(WordCount) * 4);
  for (unsigned p = 0; p < WordParts; ++p) {
    SlabPart &P = m_Parts[p];
    const unsigned SlabCount = GetU32(Get);
    P.SlabLeft = GetU32(Get);
    if (SlabCount > MaxSlabs || P.SlabLeft > SlabUnits || (SlabCount == 0 && P.SlabLeft != 0)) {
      Why = "damaged (slabs)";
      return false;
    }
    for (unsigned s = 0; s < SlabCount; ++s) {
      byte *Slab = (byte *)malloc(SlabBytes);
      if (Slab == nullptr) Die("Out of memory loading a word index");
      P.Slabs.push_back(Slab);
      Get(Slab, SlabBytes);
    }
    // A chunk lies whole inside a slab's used units.
    auto ChunkAt = [&](unsigned Place, uint64_t *&Chunk) {
      Chunk = (uint64_t *)PieceIn(Place, p, ChunkWords);
      return Chunk != nullptr;
    };
    const unsigned MapCount = GetU32(Get);
    if (MapCount > WordCount) {
      Why = "damaged (bits)";
      return false;
    }
    P.Bitmaps.resize(MapCount);
    const unsigned MaxChunks = EntryCount / ChunkSeeds + 1;
    for (std::vector<uint64_t *> &Chunks : P.Bitmaps) {
      const unsigned c = GetU32(Get);
      if (c > MaxChunks) {
        Why = "damaged (bits)";
        return false;
      }
      Chunks.resize(c);
      for (uint64_t *&Chunk : Chunks)
        if (!ChunkAt(GetU32(Get), Chunk)) {
          Why = "damaged (bits)";
          return false;
        }
    }
    const unsigned FreeCount = GetU32(Get);
    if (uint64(FreeCount) * ChunkWords > uint64(SlabCount) * SlabUnits) {
      Why = "damaged (free bits)";
      return false;
    }
    P.FreeChunks.resize(FreeCount);
    for (uint64_t *&Chunk : P.FreeChunks)
      if (!ChunkAt(GetU32(Get), Chunk)) {
        Why = "damaged (free bits)";
        return false;
      }
  }
  // Every word: a list whose pieces lie in its part's slabs and whose seeds
  // are entries, or bits of a slot of its own holding entries only.
  std::vector<std::vector<bool>> SlotTaken(WordParts);
  for (unsigned p = 0; p < WordParts; ++p) SlotTaken[p].assign(m_Parts[p].Bitmaps.size(), false);
  memset(DenseFlags, 0, (WordCount / 64 + 1) * sizeof(uint64_t));
  for (unsigned Word = 0; Word < WordCount; ++Word) {
    const unsigned Slot = DenseSlots[Word];
    if (Sizes[Word] > EntryCount) {
      Why = "damaged (list size)";
      return false;
    }
    if (Slot == 0 || Slot == NotDense) {
      if (!CheckList(Word, EntryCount)) {
        Why = "damaged (list of word " + std::to_string(Word) + ")";
        return false;
      }
      continue;
    }
    const unsigned p = WordPart(Word);
    if (Slot - 1 >= SlotTaken[p].size() || SlotTaken[p][Slot - 1]) {
      Why = "damaged (bit slot)";
      return false;
    }
    SlotTaken[p][Slot - 1] = true;
    DenseFlags[Word / 64] |= uint64_t(1) << (Word % 64);
    if (!CheckBits(Word, EntryCount)) {
      Why = "damaged (bits of word " + std::to_string(Word) + ")";
      return false;
    }
  }
  return true;
}

// The piece of Units units at Place when Place is of Part and the piece
// lies inside its slab's used units; null otherwise.
const unsigned *Windex::PieceIn(unsigned Place, unsigned Part, unsigned Units) const {
  const SlabPart &P = m_Parts[Part];
  const unsigned SlabCount = unsigned(P.Slabs.size());
  const unsigned Unit = Place & ((1u << PartShift) - 1);
  const unsigned Slab = Unit >> SlabShift;
  const unsigned Off = Unit & (SlabUnits - 1);
  if ((Place >> PartShift) != Part || Slab >= SlabCount) return nullptr;
  const unsigned Used = (Slab + 1 == SlabCount ? SlabUnits - P.SlabLeft : SlabUnits);
  if (Off + Units > Used) return nullptr;
  return At(Place);
}

// Word's list read with every place, length and seed checked.
bool Windex::CheckList(unsigned Word, unsigned EntryCount) const {
  unsigned Size = Sizes[Word];
  if (Size == 0) return true;
  const unsigned Part = WordPart(Word);
  auto Piece = [&](unsigned Place, unsigned Units) { return PieceIn(Place, Part, Units); };
  unsigned Place = Tails[Word];
  while (Size > PlainEntries) {
    const unsigned *Head = Piece(Place, BlockHeader / 8);
    if (Head == nullptr) return false;
    const unsigned Meta = Head[BlockBytes];
    const unsigned Used = Meta & 0xffffu;
    const unsigned Room = (Meta >> 16) & 0x7fffu;
    if (Room > MaxBlockBytes || Room % 8 != 0 || Used > Room) return false;
    const unsigned *Block = Piece(Place, (BlockHeader + Room) / 8);
    if (Block == nullptr) return false;
    const byte *b = (const byte *)(Block + 4);
    const byte *const End = b + Used;
    unsigned Seed = Block[BlockFirst], n = 1;
    if (Seed >= EntryCount) return false;
    while (b < End) {
      const unsigned x = *b++;
      if (x != 0)
        Seed += x;
      else {
        if (End - b < 2) return false;
        const unsigned d = unsigned(b[0]) | (unsigned(b[1]) << 8);
        b += 2;
        if (d != 0)
          Seed += d;
        else {
          if (End - b < 4) return false;
          memcpy(&Seed, b, 4);
          b += 4;
        }
      }
      if (Seed >= EntryCount) return false;
      ++n;
    }
    if (Seed != Block[BlockLast] || n > Size - PlainEntries) return false;
    // A block of one-byte distances only has no escape mark.
    Size -= n;
    Place = Block[BlockPrev];
  }
  if (Size > FirstEntries) {
    const unsigned *Stretch = Piece(Place, 4);
    if (Stretch == nullptr) return false;
    for (unsigned i = 1; i <= Size - FirstEntries; ++i)
      if (Stretch[i] >= EntryCount) return false;
    Place = Stretch[0];
    Size = FirstEntries;
  }
  const unsigned *First = Piece(Place, 1);
  if (First == nullptr) return false;
  for (unsigned i = 0; i < Size; ++i)
    if (First[i] >= EntryCount) return false;
  return true;
}

// Word's bits hold Sizes[Word] entries, none at or past EntryCount, the last
// of them its tail.
bool Windex::CheckBits(unsigned Word, unsigned EntryCount) const {
  unsigned n = 0;
  const uint64_t *const *Chunks = DenseChunks(Word, n);
  uint64 Count = 0;
  unsigned Last = 0;
  bool Any = false;
  for (unsigned c = 0; c < n; ++c)
    for (unsigned i = 0; i < ChunkWords; ++i) {
      const uint64_t Bits = Chunks[c][i];
      if (Bits == 0) continue;
      Count += unsigned(__builtin_popcountll(Bits));
      Last = c * ChunkSeeds + i * 64 + 63 - unsigned(__builtin_clzll(Bits));
      Any = true;
    }
  if (Count != Sizes[Word]) return false;
  if (Any && (Last >= EntryCount || Last != Tails[Word])) return false;
  return true;
}
