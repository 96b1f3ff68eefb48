#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <thread>

#include "search/windex.h"
#include "searchprobe.h"
#include "search/wordparams.h"
#include "searchtest.h"

namespace {

// Base-4 value of a nucleotide word, computed letter by letter.
unsigned DirectWord(const std::string &s, unsigned Pos, unsigned w) {
  unsigned v = 0;
  for (unsigned i = 0; i < w; ++i) {
    const char c = char(toupper(s[Pos + i]));
    const unsigned Code = (c == 'C' ? 1 : c == 'G' ? 2 : (c == 'T' || c == 'U') ? 3 : 0);
    v = v * 4 + Code;
  }
  return v;
}

TEST(Windex, NucleotideWordValues) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(8);
  EXPECT_EQ(WX.GetWordCount(), 65536u);
  EXPECT_EQ(SearchProbe::AlphaHi(WX), 16384u);
  struct Row {
    const char *Seq;
    unsigned Word;
  } Rows[] = {
      {"AAAAAAAA", 0},     {"TTTTTTTT", 65535}, {"tttttttt", 65535}, {"UUUUUUUU", 65535},
      {"ACGTACGT", 6939},  {"acgtacgt", 6939},  {"NNNNNNNN", 0},     {"ANAAAAAC", 1},
      {"CAAAAAAA", 16384}, {"xACGTACG", 1734},
  };
  for (const Row &r : Rows) {
    unsigned Words[4];
    ASSERT_EQ(WX.SeqToWords(Bytes(r.Seq), 8, 1, Words), 1u) << r.Seq;
    EXPECT_EQ(Words[0], r.Word) << r.Seq;
  }
}

TEST(Windex, RollingAndSteppedWordsMatchDirectValues) {
  SetUpAlphabet(true);
  SeqRandom r(1);
  for (unsigned w : {1u, 3u, 8u, 11u}) {
    Windex WX;
    WX.Init(w);
    const std::string s = RandomSeq(r, 300, "ACGTacgtN");
    std::vector<unsigned> Words(s.size());
    for (unsigned Step : {1u, 2u, 5u, 8u}) {
      const unsigned n = WX.SeqToWords(Bytes(s), unsigned(s.size()), Step, Words.data());
      std::vector<unsigned> Expected;
      for (unsigned Pos = 0; Pos + w <= s.size(); Pos += Step)
        Expected.push_back(DirectWord(s, Pos, w));
      ASSERT_EQ(n, Expected.size()) << "w=" << w << " step=" << Step;
      for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(Words[i], Expected[i]) << "w=" << w << " step=" << Step << " word " << i;
    }
  }
}

TEST(Windex, ShortSequencesGiveNoWordsOrOne) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(8);
  unsigned Words[8];
  struct Row {
    unsigned L, Step, Expected;
  } Rows[] = {{0, 1, 0}, {7, 1, 0}, {7, 3, 0}, {8, 1, 1}, {8, 3, 1}, {9, 1, 2}, {10, 2, 2}};
  const std::string s = "ACGTACGTAC";
  for (const Row &r : Rows)
    EXPECT_EQ(WX.SeqToWords(Bytes(s), r.L, r.Step, Words), r.Expected)
        << "L=" << r.L << " step=" << r.Step;
}

TEST(Windex, UniqueWordsInFirstOccurrenceOrderAndMarksLeftClear) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(2);
  const unsigned Words[] = {5, 3, 5, 15, 3, 0, 0, 7};
  unsigned Unique[8];
  const unsigned U = WX.GetUniqueWords(Words, 8, Unique);
  ASSERT_EQ(U, 5u);
  const unsigned Expected[] = {5, 3, 15, 0, 7};
  for (unsigned i = 0; i < U; ++i) EXPECT_EQ(Unique[i], Expected[i]) << "position " << i;
  for (unsigned Word = 0; Word < WX.GetWordCount(); ++Word)
    EXPECT_EQ(SearchProbe::Marks(WX)[Word], 0) << Word;

  // One letter repeated: one distinct word.
  Windex W8;
  W8.Init(8);
  const std::string Poly(1000, 'G');
  std::vector<unsigned> All(1000), Distinct(1000);
  const unsigned n = W8.SeqToWords(Bytes(Poly), 1000, 1, All.data());
  EXPECT_EQ(n, 993u);
  EXPECT_EQ(W8.GetUniqueWords(All.data(), n, Distinct.data()), 1u);
}

TEST(Windex, SeedListsGrowByHalfPlusEight) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(4);
  const unsigned Word = 27;
  std::vector<unsigned> CapAfter;
  for (unsigned Seed = 0; Seed < 66; ++Seed) {
    WX.AddWords(Seed, &Word, 1);
    CapAfter.push_back(WX.GetCapacity(Word));
  }
  EXPECT_EQ(CapAfter[0], 8u);
  EXPECT_EQ(CapAfter[7], 8u);
  EXPECT_EQ(CapAfter[8], 20u);
  EXPECT_EQ(CapAfter[20], 38u);
  EXPECT_EQ(CapAfter[38], 65u);
  EXPECT_EQ(CapAfter[65], 105u);
  ASSERT_EQ(WX.ListSize(Word), 66u);
  for (unsigned i = 0; i < 66; ++i) EXPECT_EQ(WX.GetSeed(Word, i), i);
  EXPECT_EQ(WX.GetCapacity(26), 0u);
  EXPECT_EQ(WX.ListSize(26), 0u);
}

TEST(Windex, MemBytesCountsTablesAndLists) {
  SetUpAlphabet(true);
  LogCapture Cap;
  Windex WX;
  WX.Init(3);
  const unsigned Words[] = {1, 2, 63};
  for (unsigned Seed = 0; Seed < 9; ++Seed) WX.AddWords(Seed, Words, 3);
  WX.AddWords(9, Words, 1);
  // 64 words x 16 bytes, and lists of capacity 20 (word 1) and 20, 20.
  EXPECT_EQ(WX.GetMemBytes(), 16.0 * 64 + 4.0 * 60);
  EXPECT_EQ(Cap.Text(), "Windex memory 1264 bytes\n");
}

TEST(Windex, WordStatsListEveryWordWhenTopNExceedsWordCount) {
  SetUpAlphabet(true);
  LogCapture Cap;
  Windex WX;
  WX.Init(1);
  const unsigned G = 2, C = 1, T = 3;
  for (unsigned Seed = 0; Seed < 5; ++Seed) WX.AddWords(Seed, &G, 1);
  for (unsigned Seed = 0; Seed < 2; ++Seed) WX.AddWords(Seed, &C, 1);
  WX.AddWords(7, &T, 1);
  WX.LogWordStats(10);
  // Sizes A=0, C=2, G=5, T=1: order G, C, T, A; median = entry 2 (T).
  EXPECT_EQ(Cap.Text(),
            "\n"
            "Windex::LogWordStats()\n"
            "Word length 1, nr. words 4\n"
            "Total words: 8\n"
            "Seqs/word: max = 5.0, mean = 2.0, median = 1.0\n"
            "\n"
            "Top words:\n"
            " Nr. seeds  Word\n"
            "----------  ----\n"
            "         5  G\n"
            "         2  C\n"
            "         1  T\n"
            "         0  A\n");
}

TEST(Windex, LogMeListsNonEmptyWordsInValueOrder) {
  SetUpAlphabet(true);
  LogCapture Cap;
  Windex WX;
  WX.Init(2);
  const unsigned Words[] = {6, 1};  // CG, AC
  WX.AddWords(0, Words, 2);
  WX.AddWords(4, Words, 1);
  WX.LogMe();
  EXPECT_EQ(Cap.Text(),
            "\n"
            "Windex::LogMe() m_WordLength=2, WordCount=16\n"
            "      Word          kmer  Seqs\n"
            "----------  ------------  ----\n"
            "         1            AC  0\n"
            "         6            CG  0 4\n");
}

TEST(Windex, WordToStrRoundTrip) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(8);
  SeqRandom r(7);
  for (unsigned i = 0; i < 50; ++i) {
    const std::string s = RandomSeq(r, 8, NucleoLetters);
    unsigned Word;
    WX.SeqToWords(Bytes(s), 8, 1, &Word);
    EXPECT_EQ(std::string(WX.WordToStr(Word)), s);
  }
}

TEST(Windex, AminoWordsUseTheTwentyLetterCodes) {
  // The amino-acid tables replace the nucleotide ones, so this runs apart.
  EXPECT_EXIT(
      {
        SetUpAlphabet(false);
        Windex WX;
        WX.Init(2);
        unsigned Word = 0;
        WX.SeqToWords(Bytes("CE"), 2, 1, &Word);
        const bool Ok = (WX.GetWordCount() == 400 && Word == 1 * 20 + 2 &&
                         std::string(WX.WordToStr(399)) == "YY" &&
                         std::string(WX.WordToStr(Word)) == "CE");
        exit(Ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WindexDeath, WordLengthBeyondTheTablesIsRefused) {
  SetUpAlphabet(true);
  Windex WX;
  EXPECT_EXIT(WX.Init(15), ::testing::ExitedWithCode(1), "--w 15 too long");
  EXPECT_EXIT(WX.Init(16), ::testing::ExitedWithCode(1), "--w 16 too long");
}

TEST(WindexDeath, ListThatCannotGrowStopsWithWordAndSizes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  SetUpAlphabet(true);
  EXPECT_EXIT(
      {
        Windex WX;
        WX.Init(8);
        struct rlimit Limit;
        getrlimit(RLIMIT_AS, &Limit);
        // Leave 16 MB of room above what the process has now.
        Limit.rlim_cur = rlim_t(GetMemUseBytes()) + (16u << 20);
        setrlimit(RLIMIT_AS, &Limit);
        const unsigned Word = 6939;  // ACGTACGT
        for (unsigned Seed = 0; Seed < UINT_MAX; ++Seed) WX.AddWords(Seed, &Word, 1);
      },
      ::testing::ExitedWithCode(1),
      "Out of memory Windex::AddWords: word=6939=ACGTACGT Size=[0-9]+ Cap=[0-9]+");
}

TEST(MinWords, EstimatesForBothAlphabets) {
  struct Row {
    bool Nucleo;
    unsigned L, w;
    double FractId;
    unsigned Expected;
  } Rows[] = {
      {true, 100, 8, 0.9, 20},     {true, 100, 8, 0.8, 0},     {true, 1000, 8, 1.0, 1000},
      {true, 1500, 8, 0.97, 1139}, {true, 50, 4, 0.75, 0},     {true, 0, 8, 0.9, 0},
      {false, 100, 5, 0.97, 85},   {false, 100, 5, 0.95, 73},  {false, 100, 5, 1.0, 95},
      {false, 100, 5, 0.4, 0},     {false, 100, 3, 0.99, 95},  {false, 1000, 5, 0.6, 20},
      {false, 1000, 5, 0.5, 0},    {false, 1000, 5, 0.9, 550},
  };
  for (const Row &r : Rows)
    EXPECT_EQ(MinWords(r.L, r.w, r.FractId, r.Nucleo), r.Expected)
        << (r.Nucleo ? "nucleo" : "amino") << " L=" << r.L << " w=" << r.w << " id=" << r.FractId;
}

TEST(MinWordsDeath, AminoIdentityAboveOneIsAnAssertion) {
  EXPECT_EXIT(MinWords(100, 5, 1.01, false), ::testing::ExitedWithCode(1),
              "wordparams\\([0-9]+\\) assert failed: FractId >= 0.5 && FractId <= 1.0");
}

}  // namespace

// Lists of every size grow side by side, their stretches interleaved in the
// same slabs; every list must keep its own seeds in order, read one at a time
// or a stretch at a time from the last (also when the walk stops early).
TEST(Windex, InterleavedListsKeepTheirSeeds) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(5);
  const unsigned Words = 300;
  std::vector<std::vector<unsigned>> Want(Words);
  for (unsigned Seed = 0; Seed < 400; ++Seed) {
    std::vector<unsigned> Unique;
    for (unsigned Word = 0; Word < Words; ++Word)
      // Word w gets about one seed in (w % 13 + 1), some only a handful.
      if ((Seed * 7 + Word) % (Word % 13 + 1) == 0 && !(Word % 5 == 0 && Seed > 3 + Word % 4))
        Unique.push_back(Word);
    WX.AddWords(Seed, Unique.data(), unsigned(Unique.size()));
    for (unsigned Word : Unique) Want[Word].push_back(Seed);
  }
  for (unsigned Word = 0; Word < Words; ++Word) {
    ASSERT_EQ(WX.ListSize(Word), Want[Word].size()) << "word " << Word;
    for (unsigned i = 0; i < WX.ListSize(Word); ++i)
      ASSERT_EQ(WX.GetSeed(Word, i), Want[Word][i]) << "word " << Word << " entry " << i;
    std::vector<unsigned> Walked;
    WX.ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
      EXPECT_GT(n, 0u) << "word " << Word;
      Walked.insert(Walked.begin(), Seeds, Seeds + n);
      return true;
    });
    ASSERT_EQ(Walked, Want[Word]) << "word " << Word;
    // Stopped after the stretch that holds the seeds from 100 on.
    std::vector<unsigned> Tail;
    WX.ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
      Tail.insert(Tail.begin(), Seeds, Seeds + n);
      return Seeds[0] >= 100;
    });
    const auto From100 = std::lower_bound(Want[Word].begin(), Want[Word].end(), 100u);
    const size_t Late = size_t(Want[Word].end() - From100);
    ASSERT_GE(Tail.size(), Late) << "word " << Word;
    ASSERT_TRUE(std::equal(Tail.begin(), Tail.end(), Want[Word].end() - Tail.size()))
        << "word " << Word;
    if (Late < Want[Word].size()) {
      EXPECT_LT(Tail.front(), 100u) << "word " << Word;
    }
  }
}

namespace {

// Every way of reading Word's list must give exactly Want: its size, single
// seeds, a whole walk from the last piece, and a walk stopped early (a tail
// of the list).
void ExpectListReadsAs(const Windex &WX, unsigned Word, const std::vector<unsigned> &Want,
                       const std::string &Name) {
  ASSERT_EQ(WX.ListSize(Word), Want.size()) << Name;
  for (size_t i = 0; i < Want.size(); i += (i < 20 ? 1 : 97))
    ASSERT_EQ(WX.GetSeed(Word, unsigned(i)), Want[i]) << Name << " seed " << i;
  if (!Want.empty()) {
    EXPECT_EQ(WX.GetSeed(Word, unsigned(Want.size() - 1)), Want.back()) << Name;
  }
  std::vector<unsigned> Walked;
  unsigned Pieces = 0;
  WX.ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
    EXPECT_GT(n, 0u) << Name;
    EXPECT_LE(n, Windex::MaxBlockSeeds) << Name;
    Walked.insert(Walked.begin(), Seeds, Seeds + n);
    ++Pieces;
    return true;
  });
  ASSERT_EQ(Walked, Want) << Name;
  // Stopped after the second piece: the walk saw a tail of the list.
  std::vector<unsigned> Tail;
  unsigned Seen = 0;
  WX.ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
    Tail.insert(Tail.begin(), Seeds, Seeds + n);
    return ++Seen < 2;
  });
  EXPECT_EQ(Seen, Pieces < 2 ? Pieces : 2u) << Name;
  ASSERT_LE(Tail.size(), Want.size()) << Name;
  EXPECT_TRUE(std::equal(Tail.begin(), Tail.end(), Want.end() - Tail.size())) << Name;
}

}  // namespace

// Lists with every kind of distance between neighbours, grown side by side so
// that their pieces interleave in the slabs, read back exactly as a plain
// list of lists says.
TEST(Windex, ListsReadBackAsAddedForEveryDistance) {
  SetUpAlphabet(true);
  struct Row {
    const char *Name;
    unsigned First, Count, MinGap, MaxGap;
    bool SomeDown;  // now and then a seed one below the one before
  } Rows[] = {
      {"empty", 0, 0, 1, 1, false},
      {"one seed", 5, 1, 1, 1, false},
      {"plain stretches only", 0, 8, 1, 3, false},
      {"first block", 0, 9, 1, 1, false},
      {"consecutive seeds", 0, 20000, 1, 1, false},
      {"one-byte distances", 3, 5000, 1, 255, false},
      {"three-byte distances", 0, 3000, 256, 65535, false},
      {"seven-byte distances", 0, 500, 65536, 1u << 22, false},
      {"seeds from 2^24 on", (1u << 24) + 3, 3000, 1, 600, false},
      {"every size of distance", 0, 6000, 1, 70000, false},
      {"seeds not above the one before", 1000, 300, 0, 2, true},
      {"top of the seed range", 0xffffffffu - 40000, 5000, 1, 8, false},
  };
  const unsigned n = unsigned(sizeof(Rows) / sizeof(Rows[0]));
  Windex WX;
  WX.Init(8);
  std::mt19937 Rng(99);
  std::vector<std::vector<unsigned>> Want(n);
  std::vector<unsigned> Words(n);
  for (unsigned r = 0; r < n; ++r) {
    // Spread over the word parts.
    Words[r] = (r * 7919u + 3u) % WX.GetWordCount();
    unsigned Seed = Rows[r].First;
    for (unsigned i = 0; i < Rows[r].Count; ++i) {
      if (i > 0) {
        const unsigned Span = Rows[r].MaxGap - Rows[r].MinGap + 1;
        const unsigned Gap = Rows[r].MinGap + unsigned(Rng() % Span);
        if (Rows[r].SomeDown && Rng() % 3 == 0)
          --Seed;
        else
          Seed += Gap;
      }
      Want[r].push_back(Seed);
    }
  }
  // Round robin: one seed of each list in turn.
  for (unsigned i = 0;; ++i) {
    bool Any = false;
    for (unsigned r = 0; r < n; ++r) {
      if (i >= Want[r].size()) continue;
      WX.AddWords(Want[r][i], &Words[r], 1);
      Any = true;
    }
    if (!Any) break;
  }
  for (unsigned r = 0; r < n; ++r) ExpectListReadsAs(WX, Words[r], Want[r], Rows[r].Name);
}

// The parts of the index are filled at once from several threads, as the
// batched insertion does; each list must still hold its seeds.
TEST(Windex, PartsFilledFromDifferentThreadsKeepTheirLists) {
  SetUpAlphabet(true);
  Windex WX;
  WX.Init(7);
  const unsigned PerPart = 40;
  std::vector<std::vector<unsigned>> PartWords(Windex::WordParts);
  for (unsigned Word = 0; Word < WX.GetWordCount(); Word += 13) {
    std::vector<unsigned> &v = PartWords[WX.WordPart(Word)];
    if (v.size() < PerPart) v.push_back(Word);
  }
  // Seed s holds the words of each part whose index divides s + 1 (with a
  // jump of 100,000 after seed 500).
  auto SeedValue = [](unsigned i) { return i < 500 ? i : i + 100000; };
  const unsigned Seeds = 3000;
  std::vector<std::thread> Threads;
  for (unsigned Part = 0; Part < Windex::WordParts; ++Part)
    Threads.emplace_back([&, Part] {
      std::vector<unsigned> Unique;
      for (unsigned i = 0; i < Seeds; ++i) {
        Unique.clear();
        for (unsigned j = 0; j < PartWords[Part].size(); ++j)
          if ((i + 1) % (j + 1) == 0) Unique.push_back(PartWords[Part][j]);
        WX.AddWords(SeedValue(i), Unique.data(), unsigned(Unique.size()));
      }
    });
  for (std::thread &t : Threads) t.join();
  for (unsigned Part = 0; Part < Windex::WordParts; ++Part)
    for (unsigned j = 0; j < PartWords[Part].size(); ++j) {
      std::vector<unsigned> Want;
      for (unsigned i = 0; i < Seeds; ++i)
        if ((i + 1) % (j + 1) == 0) Want.push_back(SeedValue(i));
      ExpectListReadsAs(WX, PartWords[Part][j], Want,
                        "part " + std::to_string(Part) + " word " + std::to_string(j));
    }
}

namespace {

// A list kept as bits: read back whole, and made a list again when its
// seeds thin out. Word 1 is in every seed up to 6,000, then in every 100th;
// word 2 in every 3rd throughout; word 3 in every seed; word 4 joins late
// and stays rare; seed 9 of word 5 comes before seed 8 (it never becomes
// bits).
TEST(Windex, CommonListsAsBitsReadBackAndThinOut) {
  SetUpAlphabet(true);
  Windex WX;
  WX.SetDenseRule(8, 16);
  WX.Init(4);
  std::vector<unsigned> Want[6];
  const unsigned n = 20000;
  for (unsigned Seed = 0; Seed < n; ++Seed) {
    std::vector<unsigned> Words;
    if (Seed < 6000 || Seed % 100 == 0) Words.push_back(1);
    if (Seed % 3 == 0) Words.push_back(2);
    Words.push_back(3);
    if (Seed >= 15000 && Seed % 500 == 0) Words.push_back(4);
    for (unsigned w : Words) Want[w].push_back(Seed);
    WX.AddWords(Seed, Words.data(), unsigned(Words.size()));
    if (Seed == 6000) {
      ASSERT_TRUE(WX.IsDense(1));
    }
    if (Seed == 8) {
      const unsigned w = 5;
      WX.AddWords(9, &w, 1);
      WX.AddWords(8, &w, 1);
    }
  }
  Want[5] = {9, 8};
  for (unsigned w = 1; w <= 5; ++w) {
    std::vector<unsigned> Got;
    WX.ForEachStretchFromLast(w, [&Got](const unsigned *List, unsigned k) {
      Got.insert(Got.begin(), List, List + k);
      return true;
    });
    EXPECT_EQ(Got, Want[w]) << "word " << w;
    EXPECT_EQ(WX.ListSize(w), unsigned(Want[w].size())) << "word " << w;
    for (unsigned i : {0u, unsigned(Want[w].size()) / 2, unsigned(Want[w].size()) - 1})
      EXPECT_EQ(WX.GetSeed(w, i), Want[w][i]) << "word " << w;
  }
  // Still bits: every 3rd and every seed; lists: the one that thinned out,
  // the rare one and the one out of order.
  EXPECT_TRUE(WX.IsDense(2));
  EXPECT_TRUE(WX.IsDense(3));
  EXPECT_FALSE(WX.IsDense(1));
  EXPECT_FALSE(WX.IsDense(4));
  EXPECT_FALSE(WX.IsDense(5));
  unsigned Chunks = 0;
  const uint64_t *const *Bits = WX.DenseChunks(2, Chunks);
  ASSERT_NE(Bits, nullptr);
  EXPECT_EQ(Chunks, (n - 1) / Windex::ChunkSeeds + 1);
  for (unsigned Seed : {0u, 1u, 3u, 4095u, 4096u, 19998u, 19999u, 20000u, 90000u})
    EXPECT_EQ(Windex::ChunksHold(Bits, Chunks, Seed), Seed % 3 == 0 && Seed < n) << Seed;
}

}  // namespace

namespace {

// An index of Seeds seeds over 4,096 words: a few words in most seeds (kept
// as bits), one that thins out (bits, then a list again), one out of order
// (never bits), and random rare words at every distance.
void FillIndex(Windex &WX, unsigned First, unsigned End) {
  std::mt19937 Rng(First);
  for (unsigned Seed = First; Seed < End; ++Seed) {
    std::vector<unsigned> Words = {1, 2};
    if (Seed < 3000 || Seed % 97 == 0) Words.push_back(3);
    for (unsigned k = 0; k < 40; ++k) Words.push_back(10 + Rng() % 4000);
    std::sort(Words.begin(), Words.end());
    Words.erase(std::unique(Words.begin(), Words.end()), Words.end());
    WX.AddWords(Seed, Words.data(), unsigned(Words.size()));
  }
}

std::vector<byte> SaveIndex(const Windex &WX) {
  std::vector<byte> Image;
  WX.SaveTo([&Image](const void *p, size_t n) {
    Image.insert(Image.end(), (const byte *)p, (const byte *)p + n);
  });
  return Image;
}

// Loads Image into WX (Init'ed with word length 6 and the rule 8/16).
bool LoadIndex(Windex &WX, const std::vector<byte> &Image, unsigned EntryCount, std::string &Why) {
  size_t At = 0;
  return WX.LoadFrom(
      [&](void *p, size_t n) {
        ASSERT_LE(At + n, Image.size());
        memcpy(p, Image.data() + At, n);
        At += n;
      },
      EntryCount, Why);
}

void InitIndex(Windex &WX) {
  WX.SetDenseRule(8, 16);
  WX.Init(6);
}

// A saved index loads back with the same lists and bits, and seeds added to
// both afterwards leave them the same bytes: the loaded index grows as the
// saved one would have.
TEST(Windex, SavedIndexLoadsBackAndGrowsAlike) {
  SetUpAlphabet(true);
  Windex A;
  InitIndex(A);
  FillIndex(A, 0, 9000);
  const unsigned w = 5;
  A.AddWords(9001, &w, 1);
  A.AddWords(9000, &w, 1);
  const std::vector<byte> Image = SaveIndex(A);

  Windex B;
  InitIndex(B);
  std::string Why;
  ASSERT_TRUE(LoadIndex(B, Image, 9002, Why)) << Why;
  EXPECT_TRUE(B.IsDense(1));
  EXPECT_FALSE(B.IsDense(3));
  EXPECT_FALSE(B.IsDense(5));
  for (unsigned Word = 0; Word < A.GetWordCount(); ++Word) {
    ASSERT_EQ(B.ListSize(Word), A.ListSize(Word)) << Word;
    ASSERT_EQ(B.IsDense(Word), A.IsDense(Word)) << Word;
    std::vector<unsigned> Want;
    A.ForEachStretchFromLast(Word, [&Want](const unsigned *List, unsigned k) {
      Want.insert(Want.begin(), List, List + k);
      return true;
    });
    ExpectListReadsAs(B, Word, Want, "word " + std::to_string(Word));
  }
  FillIndex(A, 9002, 14000);
  FillIndex(B, 9002, 14000);
  EXPECT_TRUE(SaveIndex(A) == SaveIndex(B));
}

// An image that is not an index of the store's entries is refused before
// use: a seed past the entries, a list's place outside its slabs, a list
// longer than the entries, bits of a slot that does not exist, another
// word length.
TEST(Windex, DamagedIndexImagesAreRefused) {
  SetUpAlphabet(true);
  Windex A;
  InitIndex(A);
  FillIndex(A, 0, 5000);
  const std::vector<byte> Image = SaveIndex(A);
  const unsigned Words = A.GetWordCount();
  // The first list that is not bits (rare words are lists).
  unsigned Rare = 10;
  while (A.ListSize(Rare) == 0 || A.IsDense(Rare)) ++Rare;
  const size_t Sizes = 20, Tails = Sizes + 4 * size_t(Words), Slots = Tails + 4 * size_t(Words);
  auto With = [&](size_t At, unsigned x) {
    std::vector<byte> v = Image;
    memcpy(v.data() + At, &x, 4);
    return v;
  };
  struct Case {
    const char *Name;
    std::vector<byte> Image;
    unsigned Entries;
    const char *Why;
  } Cases[] = {
      {"seed past the entries", Image, 4000, "damaged"},
      {"place outside the slabs", With(Tails + 4 * Rare, 0x1fffffffu), 5000, "damaged (list of word"},
      {"list longer than the entries", With(Sizes + 4 * Rare, 6000), 5000, "damaged (list size)"},
      {"slot that does not exist", With(Slots + 4 * Rare, 77777), 5000, "damaged (bit slot)"},
      {"another word length", With(0, 7), 5000, "other words"},
  };
  for (const Case &c : Cases) {
    Windex B;
    InitIndex(B);
    std::string Why;
    EXPECT_FALSE(LoadIndex(B, c.Image, c.Entries, Why)) << c.Name;
    EXPECT_NE(Why.find(c.Why), std::string::npos) << c.Name << ": " << Why;
  }
}

}  // namespace
