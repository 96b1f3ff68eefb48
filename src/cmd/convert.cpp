// The conversions of cluster records, each a few lines over the record file
// class and the converters, so one file holds the family: --sortvx,
// --vx2clstr, --clstr2vx and --vx2fasta, each writing --output.
#include "cmd/commands.h"
#include "records/clstr.h"
#include "records/conversions.h"
#include "records/vxfile.h"
#include "seqs/seqdb.h"

namespace {

void RequireOutput() {
  if (opt_output.empty()) Die("Missing --output");
}

}  // namespace

void CmdSortVX() {
  RequireOutput();
  VXFile VX;
  VX.FromFile(opt_sortvx);
  VX.ToFile(opt_output, GetCmdLine());
}

void CmdVX2Clstr() {
  RequireOutput();
  VXFile VX;
  VX.FromFile(opt_vx2clstr);
  ToClstr(VX, opt_output);
}

void CmdClstr2VX() {
  RequireOutput();
  VXFile VX;
  ReadClstr(opt_clstr2vx, VX);
  VX.ToFile(opt_output, GetCmdLine());
}

void CmdVX2Fasta() {
  if (opt_input.empty()) Die("Missing --input");
  RequireOutput();
  SeqDB DB;
  DB.FromFasta(opt_input);
  VXFile VX;
  VX.FromFile(opt_vx2fasta);
  ToFASTA(VX, opt_output, DB, opt_types);
}
