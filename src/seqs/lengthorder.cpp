#include "seqs/lengthorder.h"

#include "seqs/inputstream.h"
#include "seqs/seqchars.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

bool FindFirstLongerRecord(const std::string &FileName, uint64 &Record, unsigned &Length,
                           unsigned &PrevLength) {
  Record = 0;
  Length = PrevLength = 0;
  // Known before opening: opening a stream takes its first bytes.
  struct stat st;
  if (FileName == "-" || stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  InputStream In;
  In.Open(FileName);

  // The grammar of SFasta: a record starts at a '>', its label runs to the
  // end of the line, its letters are the bytes that are not white space up
  // to the next '>'.
  const unsigned BUFFER_BYTES = 1u << 20;
  byte *Buffer = (byte *)mymalloc(BUFFER_BYTES);
  uint64 Count = 0;     // records started
  bool InLabel = false;
  uint64 Letters = 0;   // of the current record
  uint64 Prev = UINT64_MAX;
  auto EndRecord = [&]() -> bool {
    if (Count == 0) return false;
    const uint64 L = Letters;
    if (L > Prev) {
      Record = Count;
      Length = L > UINT_MAX ? UINT_MAX : unsigned(L);
      PrevLength = unsigned(Prev);
      return true;
    }
    Prev = L;
    return false;
  };
  bool Found = false;
  for (;;) {
    const unsigned n = In.Read(Buffer, BUFFER_BYTES);
    if (n == 0) break;
    const byte *p = Buffer;
    const byte *const End = Buffer + n;
    while (p < End) {
      if (InLabel) {
        const byte *NewLine = (const byte *)memchr(p, '\n', size_t(End - p));
        if (NewLine == nullptr) {
          p = End;
          break;
        }
        InLabel = false;
        p = NewLine + 1;
        continue;
      }
      const byte *Mark = (const byte *)memchr(p, '>', size_t(End - p));
      const byte *Stop = (Mark != nullptr ? Mark : End);
      for (; p < Stop; ++p) Letters += !IsFastaWhite(*p);
      if (Mark == nullptr) break;
      if (EndRecord()) {
        Found = true;
        break;
      }
      ++Count;
      Letters = 0;
      InLabel = true;
      p = Mark + 1;
    }
    if (Found) break;
  }
  if (!Found) EndRecord();
  free(Buffer);
  In.Close();
  return true;
}
