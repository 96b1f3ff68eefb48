#include "align/comppath.h"

#include <climits>
#include <cstring>
#include <new>

static thread_local char *s_CompBuffer = nullptr;
static thread_local size_t s_CompBufferSize = 0;

static void AllocCompBuffer(size_t PathLength) {
  if (PathLength + 1 <= s_CompBufferSize) return;
  const uint64 NewSize = uint64(PathLength) + 4096;
  if (NewSize > UINT_MAX)
    Die("Out of memory, mymalloc(%llu), curr %.3g bytes\n", (unsigned long long)NewSize,
        GetMemUseBytes());
  free(s_CompBuffer);
  s_CompBuffer = (char *)mymalloc(unsigned(NewSize));
  s_CompBufferSize = size_t(NewSize);
}

namespace {

// Length of the run of c that starts at p, at most n letters; compares
// eight letters at a time.
size_t RunLength(const char *p, size_t n, char c) {
  uint64 Eight;
  memset(&Eight, c, sizeof(Eight));
  size_t i = 1;
  while (i + 8 <= n) {
    uint64 x;
    memcpy(&x, p + i, sizeof(x));
    const uint64 Diff = x ^ Eight;
    if (Diff != 0) return i + size_t(__builtin_ctzll(Diff) / 8);  // little-endian
    i += 8;
  }
  while (i < n && p[i] == c) ++i;
  return i;
}

// Writes n in decimal at Out; returns the end.
char *PutDecimal(char *Out, size_t n) {
  char Digits[24];
  unsigned k = 0;
  do {
    Digits[k++] = char('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) *Out++ = Digits[--k];
  return Out;
}

}  // namespace

const char *CompressPath(const char *Path) {
  if (Path == nullptr) return nullptr;
  StartTimer(TIMER_CompressPath);
  const size_t L = strlen(Path);
  // A run never takes more characters compressed than it has columns.
  AllocCompBuffer(L);
  char *Out = s_CompBuffer;
  size_t k = 0;
  while (k < L) {
    const char c = Path[k];
    const size_t n = RunLength(Path + k, L - k, c);
    if (n > 1) Out = PutDecimal(Out, n);
    *Out++ = c;
    k += n;
  }
  *Out = 0;
  EndTimer(TIMER_CompressPath);
  return s_CompBuffer;
}

namespace {

// Calls Run(letter, count) for each run of the compressed text, with the
// rules of ExpandPath; fatal for a run longer than a 32-bit length.
template <class F>
void ForEachRun(const char *Compressed, F Run) {
  uint64 Count = 0;
  bool HasCount = false;
  for (const char *p = Compressed; *p != 0; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      Count = Count * 10 + unsigned(c - '0');
      if (Count > UINT_MAX) Die("ExpandPath, run length too long in '%.32s'", Compressed);
      HasCount = true;
      continue;
    }
    Run(c, (HasCount && Count > 0) ? Count : 1);
    Count = 0;
    HasCount = false;
  }
}

}  // namespace

void ExpandPath(const char *Compressed, std::string &Path) {
  Path.clear();
  // The length is known before anything is stored, so a text that asks for
  // more than a 32-bit length fails before memory is taken for it.
  uint64 Length = 0;
  ForEachRun(Compressed, [&](char, uint64 n) {
    Length += n;
    if (Length > UINT_MAX) Die("ExpandPath, path too long in '%.32s'", Compressed);
  });
  try {
    Path.reserve(size_t(Length));
  } catch (const std::bad_alloc &) {
    Die("Out of memory, mymalloc(%llu), curr %.3g bytes\n", (unsigned long long)Length,
        GetMemUseBytes());
  }
  ForEachRun(Compressed, [&](char c, uint64 n) { Path.append(size_t(n), c); });
}
