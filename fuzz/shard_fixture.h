// The fixture of the shard-file harnesses: in the scratch folder (the
// working folder), a small length-sorted input of related sequences (de
// novo clustering in two chunks) and a library search over part of it in
// two slices, and the shard files of every kind that those runs write, made
// once per process by running the program's own commands.
//
// A harness puts the fuzz data in place of one shard file and runs the step
// that reads it. The data is sealed first (its checksum made to match), so
// that the fuzzer reaches the reader's checks of every number behind the
// checksum. The committed seeds are the fixture's own shard files: with
// VEXLIN_FUZZ_WRITE_SEED=FILE a harness writes the file it replaces to FILE
// (after a change of the layout or of the fixture, make them again so).
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "fuzz_common.h"
#include "seqs/randseqs.h"

namespace shardfix {

// Runs the program with Args (after its name) in this process; false when
// it ended in a fatal error.
inline bool Run(const std::vector<std::string> &Args) {
  std::vector<std::string> All = Args;
  All.insert(All.begin(), "vexlin");
  std::vector<char *> Argv;
  for (std::string &a : All) Argv.push_back(&a[0]);
  Argv.push_back(nullptr);
  ResetOptions();
  return RunFatalAware([&] {
    SetCommandTable(g_Commands, g_CommandCount, g_CommonOptions);
    MyCmdLine(int(All.size()), Argv.data());
    opt_quiet = true;
    const CommandDef *Chosen = GetChosenCommand();
    if (Chosen == nullptr) HarnessFailure("no command in the fixture's command line");
    Chosen->Run();
    CloseLogFile();
  });
}

inline std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The options of the fixture's runs (file names relative to the scratch
// folder).
inline const std::vector<std::string> &DeNovo() {
  static const std::vector<std::string> v = {"--input", "all.fa", "--id", "0.9", "--rev",
                                             "--minlen", "150", "--vx", "run.vx",
                                             "--blastout", "hits.txt"};
  return v;
}
inline const std::vector<std::string> &LibOnly() {
  static const std::vector<std::string> v = {
      "--input", "q.fa",        "--lib",         "lib.fa", "--libonly",    "--id",
      "0.9",     "--maxaccepts", "2",            "--vx",   "run.vx",       "--blastout",
      "hits.txt", "--fastapairs", "pairs.fa",    "--output_rejects"};
  return v;
}

inline void WriteFasta(const std::string &Name,
                       const std::vector<std::pair<std::string, std::string>> &Records) {
  std::string Text;
  for (const auto &r : Records) Text += ">" + r.first + "\n" + r.second + "\n";
  WriteScratchFile(Name, Text);
}

// Makes the inputs and the valid shard files once: s1, s2 (library
// slices), e1 (chunk 1's outcomes), c2s1 (chunk 2's searches, one slice).
inline void Make() {
  static bool Made = false;
  FuzzInit();
  if (Made) return;
  Made = true;
  if (chdir(ScratchDir().c_str()) != 0) HarnessFailure("chdir");
  // Four families of a template and its relatives, some shorter than
  // --minlen, sorted by length (longer first, ties in the order made).
  SeqRandom Rng(29);
  std::vector<std::pair<std::string, std::string>> All, Lib, Queries;
  for (unsigned t = 0; t < 4; ++t) {
    const std::string Template = RandomSeq(Rng, 140 + 40 * t, NucleoLetters);
    Lib.push_back({"lib" + std::to_string(t), Template});
    for (unsigned m = 0; m < 5; ++m) {
      std::string Seq = Mutate(Rng, Template, 3 + 2 * m, NucleoLetters);
      if (m == 4) {  // a relative on the other strand
        std::reverse(Seq.begin(), Seq.end());
        for (char &c : Seq) c = "TGCA"[std::string("ACGT").find(c)];
      }
      const std::string Label = "f" + std::to_string(t) + "m" + std::to_string(m);
      All.push_back({Label, Seq});
      Queries.push_back({Label, Seq});
    }
  }
  auto Longer = [](const std::pair<std::string, std::string> &a,
                   const std::pair<std::string, std::string> &b) {
    return a.second.size() > b.second.size();
  };
  std::stable_sort(All.begin(), All.end(), Longer);
  WriteFasta("all.fa", All);
  WriteFasta("lib.fa", Lib);
  WriteFasta("q.fa", Queries);

  bool Ok = true;
  Ok = Ok && Run(Plus(LibOnly(), {"--shard", "1/2", "--shardout", "s1.shard"}));
  Ok = Ok && Run(Plus(LibOnly(), {"--shard", "2/2", "--shardout", "s2.shard"}));
  Ok = Ok && Run(Plus(DeNovo(), {"--chunk", "1/2", "--shard", "1/1", "--shardout", "c1s1.shard"}));
  Ok = Ok && Run(Plus(DeNovo(), {"--chunk", "1/2", "--chunksearches", "c1s1.shard",
                                 "--shardout", "e1.shard"}));
  Ok = Ok && Run(Plus(DeNovo(), {"--chunk", "2/2", "--shard", "1/1", "--chunkstate", "e1.shard",
                                 "--shardout", "c2s1.shard"}));
  if (!Ok) HarnessFailure("the fixture's shard files could not be made");
  for (const char *Name : {"s1.shard", "e1.shard", "c2s1.shard"})
    WriteScratchFile(std::string("valid-") + Name, ReadScratchFile(Name));
}

// Writes Data in place of the shard file Name, its checksum made to match
// (the 4 bytes 12 before the end cover every byte before them); with
// VEXLIN_FUZZ_WRITE_SEED, writes the valid file there first.
inline void PutSealed(const std::string &Name, const uint8_t *Data, size_t Size) {
  if (const char *Seed = getenv("VEXLIN_FUZZ_WRITE_SEED")) {
    const std::string Valid = ReadScratchFile(ScratchDir() + "valid-" + Name);
    FILE *f = fopen(Seed, "wb");
    if (f == nullptr || fwrite(Valid.data(), 1, Valid.size(), f) != Valid.size())
      HarnessFailure("cannot write %s", Seed);
    fclose(f);
  }
  std::vector<uint8_t> Bytes(Data, Data + Size);
  if (Size >= 12 + 16) {
    const uLong Sum = crc32(0, Bytes.data(), uInt(Size - 12));
    for (int i = 0; i < 4; ++i) Bytes[Size - 12 + i] = uint8_t(Sum >> (8 * i));
  }
  WriteScratchFile(Name, Bytes.data(), Bytes.size());
}

}  // namespace shardfix
