// The cluster-listing reader (ReadClstr), then the records it made written
// as a .vx file (--clstr2vx), read back, and written as a listing again.
#include "fuzz_common.h"
#include "records/clstr.h"
#include "records/vxfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  const std::string In = WriteScratchFile("in.clstr", Data, Size);
  const std::string Out = ScratchDir() + "out.vx";
  const std::string Listing = ScratchDir() + "out.clstr";

  VXFile VX;
  if (!RunFatalAware([&] { ReadClstr(In, VX); })) return 0;
  for (unsigned i = 0; i < VX.GetRecordCount(); ++i) VX.GetRecord(i);
  std::string Message;
  if (!RunFatalAware([&] { VX.ToFile(Out, "vexlin"); }, &Message))
    HarnessFailure("records from a listing not writable: %s", Message.c_str());

  VXFile Again;
  if (!RunFatalAware([&] { Again.FromFile(Out); }, &Message))
    HarnessFailure("written records unreadable: %s", Message.c_str());
  if (Again.GetRecordCount() != VX.GetRecordCount()) HarnessFailure("record count changed");
  RunFatalAware([&] { ToClstr(Again, Listing); });
  return 0;
}
