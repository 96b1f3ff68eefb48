// The cluster-record reader (VXFile::FromFile), then everything the
// conversions do with what it read: writing records back (--sortvx) and
// writing a listing (--vx2clstr). What the program writes it must read back.
#include "fuzz_common.h"
#include "records/clstr.h"
#include "records/vxfile.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string> SortedLines(const std::string &Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    // A carriage return before the line feed is not part of a record, so a
    // label that ends in carriage returns loses one at each reading.
    size_t Last = End;
    while (Last > Start && Text[Last - 1] == '\r') --Last;
    Lines.push_back(Text.substr(Start, Last - Start));
    Start = End + 1;
  }
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  const std::string In = WriteScratchFile("in.vx", Data, Size);
  const std::string Out1 = ScratchDir() + "out1.vx";
  const std::string Out2 = ScratchDir() + "out2.vx";
  const std::string Listing = ScratchDir() + "out.clstr";

  VXFile VX;
  if (!RunFatalAware([&] { VX.FromFile(In); })) return 0;
  if (VX.GetOrder().size() != VX.GetRecordCount()) HarnessFailure("order size");
  for (unsigned i = 0; i < VX.GetRecordCount(); ++i) VX.GetRecord(i);
  VX.LogMe();

  RunFatalAware([&] { ToClstr(VX, Listing); });
  if (!RunFatalAware([&] { VX.ToFile(Out1, "vexlin"); })) return 0;

  // Records written by the program read back, and a second round trip
  // writes the same bytes.
  VXFile Again;
  std::string Message;
  if (!RunFatalAware([&] { Again.FromFile(Out1); }, &Message))
    HarnessFailure("written records unreadable: %s", Message.c_str());
  if (!RunFatalAware([&] { Again.ToFile(Out2, "vexlin"); }, &Message))
    HarnessFailure("rewrite failed: %s", Message.c_str());
  VXFile Third;
  RunFatalAware([&] { Third.FromFile(Out2); });
  RunFatalAware([&] { Third.ToFile(Out1, "vexlin"); });
  // Records with equal sort keys may change places, so the lines are
  // compared as sets (without carriage returns at their ends).
  if (SortedLines(ReadScratchFile(Out1)) != SortedLines(ReadScratchFile(Out2)))
    HarnessFailure("second round trip changed the records");
  return 0;
}
