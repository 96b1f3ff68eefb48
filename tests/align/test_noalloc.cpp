// Once the largest problem has been seen, the aligners allocate nothing.
#include "align_test_util.h"

#include "align/mx.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Every allocation of the test process passes through here (operator new
// included), so a count that does not move proves that nothing allocated.
static unsigned long s_MallocCalls = 0;
extern "C" void *__libc_malloc(size_t n);
extern "C" void *malloc(size_t n) {
  ++s_MallocCalls;
  return __libc_malloc(n);
}
#endif

class NoAllocTest : public AlignTest {};

TEST_F(NoAllocTest, WarmAlignersAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "allocation count needs the plain allocator";
#else
  AlnParams AP = MakeParams(true);
  SeqRandom Rng(3);
  const std::string A = RandomSeq(Rng, 600, "ACGT");
  const std::string B = Mutate(Rng, A, 10, "ACGT");
  std::vector<std::string> Seqs;
  for (unsigned k = 0; k < 20; ++k)
    Seqs.push_back(Mutate(Rng, A.substr(0, 100 + 20 * k), 10, "ACGT"));

  // Warm up on the largest problem, in both orders.
  ViterbiFast(WholePair(A, B), AP);
  ViterbiFast(WholePair(B, A), AP);
  ViterbiFastBand(WholePair(A, B), AP, 16u);
  CompressPath(ViterbiFast(WholePair(B, A), AP));

  const unsigned long Calls0 = s_MallocCalls;
  const unsigned Grows0 = MxBase::m_GrowAllocCount;
  const char *Path0 = g_PathBegin;
  double IdSum = 0;
  for (unsigned k = 0; k + 1 < Seqs.size(); ++k) {
    const SegPair SP = WholePair(Seqs[k], Seqs[k + 1]);
    const char *Path = ViterbiFastBand(SP, AP, 16u);
    IdSum += GetFractIdGivenPath(SP.SeqA, SP.SeqB, Path, 0);
    CompressPath(Path);
    Path = ViterbiFast(SP, AP);
    IdSum += GetFractIdGivenPath(SP.SeqA, SP.SeqB, Path, 0);
  }
  const unsigned long Calls = s_MallocCalls - Calls0;
  EXPECT_EQ(Calls, 0ul);
  EXPECT_EQ(MxBase::m_GrowAllocCount, Grows0);
  EXPECT_EQ(g_PathBegin, Path0);
  EXPECT_GT(IdSum, 0);
#endif
}
