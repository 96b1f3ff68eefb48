// ExpandPath with WriteGappedSeq: the first line of the data is the
// compressed alignment, the rest the sequence. A row that is written must
// follow the path exactly; ExpandPath and CompressPath must agree.
#include "fuzz_common.h"
#include "align/comppath.h"
#include "records/conversions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  const std::string Text((const char *)Data, Size);
  const size_t NewLine = Text.find('\n');
  if (NewLine == std::string::npos) return 0;
  const std::string Alignment = Text.substr(0, NewLine).c_str();  // up to a NUL
  const std::string Seq = Text.substr(NewLine + 1);

  // A path may ask for billions of I columns and still fit the sequence; its
  // row is then that long by design. Such inputs are left out.
  uint64_t Count = 0, Inserts = 0;
  for (char c : Alignment) {
    if (c >= '0' && c <= '9') {
      Count = (Count > (1u << 30)) ? Count : Count * 10 + unsigned(c - '0');
      continue;
    }
    if (c == 'I') Inserts += Count > 0 ? Count : 1;
    Count = 0;
  }
  if (Inserts > (1u << 24)) return 0;

  char *Row = nullptr;
  size_t RowSize = 0;
  FILE *f = open_memstream(&Row, &RowSize);
  const bool Ok = RunFatalAware([&] {
    WriteGappedSeq(f, (const byte *)Seq.data(), unsigned(Seq.size()), Alignment.c_str());
  });
  fclose(f);
  if (Ok) {
    std::string Path;
    const bool HasPath = !Alignment.empty() && strchr("?*(", Alignment[0]) == nullptr;
    if (HasPath) ExpandPath(Alignment.c_str(), Path);
    const size_t Columns = HasPath ? Path.size() : Seq.size();
    if (RowSize != Columns + 1 || Row[RowSize - 1] != '\n')
      HarnessFailure("row of %zu bytes for %zu columns", RowSize, Columns);
    size_t Pos = 0;
    for (size_t k = 0; k < Columns; ++k) {
      const char c = HasPath ? Path[k] : 'M';
      const char Want =
          (c == 'I') ? '-' : char(c == 'M' ? toupper((byte)Seq[Pos]) : tolower((byte)Seq[Pos]));
      if (c != 'I') ++Pos;
      if (Row[k] != Want) HarnessFailure("column %zu", k);
    }
    if (Pos != Seq.size()) HarnessFailure("%zu letters used of %zu", Pos, Seq.size());
  }
  free(Row);

  // Any path text without digits survives compression and expansion.
  std::string Plain;
  for (char c : Alignment)
    if (!isdigit((unsigned char)c)) Plain += c;
  std::string Back;
  if (!RunFatalAware([&] { ExpandPath(CompressPath(Plain.c_str()), Back); }))
    HarnessFailure("compressed path not expandable");
  if (Back != Plain) HarnessFailure("compression round trip changed the path");
  return 0;
}
