/*
 * Works out from the options which part of a sharded clustering run this process does. It checks
 * every shard file it reads against this run's identity, then sends each input record to the
 * clustering engine, the batch searcher or the shard writer. FromOptions sets Mode and the file
 * lists. Check, which needs that Mode, computes the identity and record ranges and opens the
 * readers. PlayOutcomes, Start, Query for each record, End and Close then follow the engine's own
 * steps. As the QueryBatches step handler, SearchBatch and TakeQuery either search and record
 * queries (ChunkSearch) or read those records back and replay them in input order (ChunkStep).
 */
#include "cmd/shardrun.h"

#include <algorithm>
#include <iterator>

#include "cmd/settings.h"
#include "frame/outfiles.h"
#include "seqs/sfasta.h"

namespace {

// Options that never change an output byte, the output files (the log, and
// the result files, which only the merge writes), and the options that say
// which part of a sharded run a process does: left out of the identity a
// shard carries.
const char *const PartOptions[] = {"shard",      "shardout",      "mergeshards",
                                   "chunk",      "chunkstate",    "chunksearches",
                                   "chunkindex", "chunkindexout"};
// These are dropped only from the identity's command line, not from the line a merge records in
// its result files.
const char *const QuietOptions[] = {"threads"};
const char *const QuietFlags[] = {"quiet", "logopts"};

bool IsOneOf(const std::string &Name, const char *const *List, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Name == List[i]) return true;
  return false;
}

// Removes from Argv (after the program name) every option of List with its
// value, in either form ("--name value", "--name=value"), with OutputFiles
// also every option that names an output file, and, when Flags is given,
// every flag of Flags.
std::vector<std::string> WithoutOptions(const std::vector<std::string> &Argv,
                                        const char *const *List, size_t n,
                                        const char *const *Flags, size_t nf,
                                        bool OutputFiles = false) {
  std::vector<std::string> Out;
  for (size_t i = 0; i < Argv.size(); ++i) {
    const std::string &a = Argv[i];
    // Index 0, the program name, is always kept; only arguments starting with "--" and longer than
    // two characters are looked up, so a bare "--" passes through.
    if (i > 0 && a.size() > 2 && a[0] == '-' && a[1] == '-') {
      std::string Name = a.substr(2);
      const size_t Eq = Name.find('=');
      if (Eq != std::string::npos) Name.erase(Eq);
      if (IsOneOf(Name, List, n) || (OutputFiles && IsOutputFileOption(Name))) {
        // In the "--name value" form, the following argument goes too; if the option is last, i
        // runs past the end and the loop stops.
        if (Eq == std::string::npos) ++i;  // its value
        continue;
      }
      if (IsOneOf(Name, Flags, nf)) continue;
    }
    // The short "-q" is dropped only in a pass that removes flags (nf > 0), which is the quiet
    // pass of ComputeIdentity.
    if (i > 0 && a == "-q" && nf > 0) continue;
    Out.push_back(a);
  }
  return Out;
}

// Splits at every comma: "a,b" gives {"a","b"}, while "a,,b", a trailing comma or an empty List
// yields an empty name, which is a command-line error.
std::vector<std::string> SplitNames(const std::string &List) {
  std::vector<std::string> Names;
  size_t Pos = 0;
  for (;;) {
    const size_t Comma = List.find(',', Pos);
    Names.push_back(List.substr(Pos, Comma == std::string::npos ? std::string::npos : Comma - Pos));
    if (Comma == std::string::npos) break;
    Pos = Comma + 1;
  }
  for (const std::string &Name : Names)
    if (Name.empty()) CmdLineError("Empty file name in the list '%s'", List.c_str());
  return Names;
}

void ReadPair(const char *Option, const std::string &Text, unsigned &i, unsigned &n) {
  if (!ParseShardPair(Text, i, n))
    CmdLineError("Option --%s: '%s' is not i/N with 1 <= i <= N <= 1000000", Option, Text.c_str());
}

// Each reader covers the half-open range [First, End) of 0-based records; the message reports the
// record 1-based.
ShardReader &ReaderOf(ShardReaders &R, unsigned Record) {
  for (auto &p : R)
    if (Record >= p->Header().First && Record < p->Header().End) return *p;
  Die("No shard file holds record %u", Record + 1);
}

// Any kind other than the index or search records is named as search outcomes.
const char *KindName(unsigned Kind) {
  if (Kind == SHARD_Index) return "the word index of the seeds through a chunk (--chunkindexout)";
  return Kind == SHARD_Searches ? "the search records of a chunk (--chunk with --shard)"
                                : "search outcomes (--shard, or --chunk with --chunksearches)";
}

}  // namespace

// The checks run in this order: a merge excludes every other part option, then a run with neither
// --shard nor --chunk may use none of them, then --shard alone is a Slice, and the rest are the
// two chunk modes. m_CmdLine stays GetCmdLine() except in a merge.
void ShardRun::FromOptions() {
  m_CmdLine = GetCmdLine();
  const bool Shard = !opt_shard.empty(), Chunk = !opt_chunk.empty();
  if (Shard) ReadPair("shard", opt_shard, m_Index, m_Count);
  if (Chunk) ReadPair("chunk", opt_chunk, m_Chunk, m_ChunkCount);
  m_IndexIn = opt_chunkindex;
  m_IndexOut = opt_chunkindexout;
  const bool Index = !m_IndexIn.empty() || !m_IndexOut.empty();
  if (!opt_mergeshards.empty()) {
    if (Shard || Chunk || !opt_shardout.empty() || !opt_chunkstate.empty() ||
        !opt_chunksearches.empty() || Index)
      CmdLineError("--mergeshards joins finished shards: it takes none of --shard, --chunk, "
                   "--shardout, --chunkstate, --chunksearches, --chunkindex, --chunkindexout");
    Mode = Merge;
    m_OutcomeNames = SplitNames(opt_mergeshards);
    // The result files carry the command line of the run as one process
    // would have it.
    m_CmdLine = CmdLineText(WithoutOptions(g_Argv, PartOptions, std::size(PartOptions), nullptr, 0));
    return;
  }
  if (!Shard && !Chunk) {
    if (!opt_shardout.empty() || !opt_chunkstate.empty() || !opt_chunksearches.empty() || Index)
      CmdLineError("--shardout, --chunkstate, --chunksearches, --chunkindex and --chunkindexout "
                   "need --shard or --chunk");
    return;
  }
  if (opt_shardout.empty()) CmdLineError("--%s needs --shardout", Chunk ? "chunk" : "shard");
  m_ShardOut = opt_shardout;
  if (opt_input == "-") CmdLineError("A sharded run reads its input more than once: not '-'");
  if (opt_sortinput)
    CmdLineError("A sharded run needs its input sorted beforehand (--sort or --mergesort), "
                 "not --sortinput");
  if (!Chunk) {
    if (!opt_libonly)
      CmdLineError("--shard alone needs --libonly; a clustering run is cut into chunks with "
                   "--chunk j/J (and --shard i/N for the searches of a chunk)");
    if (!opt_chunkstate.empty() || !opt_chunksearches.empty() || Index)
      CmdLineError("--chunkstate, --chunksearches, --chunkindex and --chunkindexout need --chunk");
    Mode = Slice;
    return;
  }
  if (opt_libonly)
    CmdLineError("--chunk is for clustering; a --libonly run is cut with --shard alone");
  if (!opt_chunkstate.empty()) m_OutcomeNames = SplitNames(opt_chunkstate);
  // Chunk j needs exactly j-1 outcome files: --chunk 3/5 needs two, and --chunk 1/5 needs none, so
  // it may omit --chunkstate.
  if (m_OutcomeNames.size() != m_Chunk - 1)
    CmdLineError("--chunk %u/%u needs --chunkstate with the %u outcome file%s of the chunks "
                 "before it",
                 m_Chunk, m_ChunkCount, m_Chunk - 1, m_Chunk == 2 ? "" : "s");
  if (opt_chunksearches.empty()) {
    if (!Shard) CmdLineError("--chunk needs --shard i/N (search) or --chunksearches (in order)");
    Mode = ChunkSearch;
  } else {
    if (Shard) CmdLineError("--chunksearches (the in-order step of a chunk) takes no --shard");
    Mode = ChunkStep;
    m_SearchNames = SplitNames(opt_chunksearches);
  }
  if (!m_IndexIn.empty() && m_Chunk == 1)
    CmdLineError("--chunk 1/%u has no seeds before it: no --chunkindex", m_ChunkCount);
  if (Mode == ChunkSearch && !m_IndexOut.empty())
    CmdLineError("--chunkindexout is written by the in-order step of a chunk (--chunksearches)");
  // The in-order step may write an index without reading one, as chunk 1 does, but may not read
  // one without writing the next.
  if (Mode == ChunkStep && !m_IndexIn.empty() && m_IndexOut.empty())
    CmdLineError("The in-order step of a chunk reads --chunkindex only to write --chunkindexout");
}

// The identity's command line keeps neither the part options, the quiet options and flags, nor the
// output-file options. Its arguments after the program name are joined by single spaces, so runs
// differing only in those still match.
void ShardRun::ComputeIdentity() {
  const std::vector<std::string> Line =
      WithoutOptions(g_Argv, PartOptions, std::size(PartOptions), nullptr, 0);
  const std::vector<std::string> Quiet = WithoutOptions(
      Line, QuietOptions, std::size(QuietOptions), QuietFlags, std::size(QuietFlags), true);
  for (size_t i = 1; i < Quiet.size(); ++i) {
    if (i > 1) m_Id.CmdLine += ' ';
    m_Id.CmdLine += Quiet[i];
  }
  m_Id.InputName = opt_input;
  HashWholeFile(opt_input, m_Id.InputBytes, m_Id.InputHash);
  // Counting reads the whole input once; the UINT_MAX test comes before the increment so n cannot
  // wrap.
  if (!RecordsCountedBefore(m_Id.InputRecords)) {
    SFasta In;
    In.Open(opt_input);
    unsigned n = 0;
    while (In.GetNextSeq() != nullptr) {
      if (n == UINT_MAX) Die("%s: too many records for a sharded run", opt_input.c_str());
      ++n;
    }
    In.Close();
    m_Id.InputRecords = n;
  }
  // Without --lib the library fields stay at their defaults, so a file made with a library fails
  // CheckIdentity in a run without one, and the reverse.
  if (!opt_lib.empty()) {
    m_Id.LibName = opt_lib;
    HashWholeFile(opt_lib, m_Id.LibBytes, m_Id.LibHash);
  }
}

// The kind is compared first, then the input, the library and the command line; the first mismatch
// stops the run.
void ShardRun::CheckIdentity(const ShardReader &R, unsigned Kind) const {
  const ShardHeader &H = R.Header();
  const char *File = R.Path().c_str();
  if (H.Kind != Kind)
    Die("Shard file %s holds %s; this step needs %s", File, KindName(H.Kind), KindName(Kind));
  if (H.Id.InputName != m_Id.InputName || H.Id.InputBytes != m_Id.InputBytes ||
      H.Id.InputHash != m_Id.InputHash || H.Id.InputRecords != m_Id.InputRecords)
    Die("Shard file %s is of another input (%s, %llu bytes, %u records), not of %s (%llu bytes, "
        "%u records)",
        File, H.Id.InputName.c_str(), (unsigned long long)H.Id.InputBytes, H.Id.InputRecords,
        m_Id.InputName.c_str(), (unsigned long long)m_Id.InputBytes, m_Id.InputRecords);
  if (H.Id.LibName != m_Id.LibName || H.Id.LibBytes != m_Id.LibBytes ||
      H.Id.LibHash != m_Id.LibHash)
    Die("Shard file %s is of another library (%s), not of '%s'", File,
        H.Id.LibName.empty() ? "none" : H.Id.LibName.c_str(), m_Id.LibName.c_str());
  if (H.Id.CmdLine != m_Id.CmdLine)
    Die("Shard file %s was made with other options:\n  its run:  %s\n  this run: %s", File,
        H.Id.CmdLine.c_str(), m_Id.CmdLine.c_str());
}

// The input's records as the job that made a shard file read here counted
// them, when that file is of the same input (name, size and hash): the
// count is then not made again. The file itself is checked in full
// before use, like every other (a header damaged before the check can
// only stop the run there).
bool ShardRun::RecordsCountedBefore(unsigned &n) const {
  // The record count is taken from the index file if given, else the first outcome file, else the
  // first search file. The input's record count is not compared here because it is what gets read.
  std::string Name = m_IndexIn;
  if (Name.empty() && !m_OutcomeNames.empty()) Name = m_OutcomeNames[0];
  if (Name.empty() && !m_SearchNames.empty()) Name = m_SearchNames[0];
  if (Name.empty()) return false;
  ShardReader R;
  R.Open(Name, false);
  const ShardIdentity &Id = R.Header().Id;
  if (Id.InputName != m_Id.InputName || Id.InputBytes != m_Id.InputBytes ||
      Id.InputHash != m_Id.InputHash)
    return false;
  n = Id.InputRecords;
  return true;
}

// Holder is indexed by 1-based slice number, with entry 0 unused, and remembers which name gave
// each slice. Only slices 1 to Need must be present: for the outcomes of chunks before chunk 3 of
// 5, Slices is 5 and Need is 2.
void ShardRun::OpenSet(const std::vector<std::string> &Names, unsigned Kind, unsigned Need,
                       unsigned Slices, unsigned First, unsigned End, Readers &Out) {
  std::vector<const std::string *> Holder(Slices + 1, nullptr);
  for (const std::string &Name : Names) {
    Out.emplace_back(new ShardReader);
    ShardReader &R = *Out.back();
    R.Open(Name);
    const ShardHeader &H = R.Header();
    const char *File = Name.c_str();
    CheckIdentity(R, Kind);
    if (H.Count != Slices)
      Die("Shard file %s is slice %u of %u; this step joins %u slices", File, H.Index, H.Count,
          Slices);
    if (H.Index > Need)
      Die("Shard file %s is slice %u/%u; this step needs slices 1 to %u only", File, H.Index,
          H.Count, Need);
    unsigned F = 0, E = 0;
    // Each file's range must match ShardSlice's split of [First, End), offset by First; search
    // files of a chunk use the chunk's first record as First.
    ShardSlice(End - First, H.Index, Slices, F, E);
    if (H.First != First + F || H.End != First + E)
      Die("Shard file %s covers records %u to %u, not those of slice %u/%u here (%u to %u)", File,
          H.First + 1, H.End, H.Index, H.Count, First + F + 1, First + E);
    if (Holder[H.Index] != nullptr)
      Die("Shard file %s holds slice %u/%u, as %s does: a slice given twice", File, H.Index,
          H.Count, Holder[H.Index]->c_str());
    // The pointer refers into Names, which outlives Holder.
    Holder[H.Index] = &Name;
  }
  for (unsigned i = 1; i <= Need; ++i)
    if (Holder[i] == nullptr) Die("Slice %u/%u is missing: no shard file given holds it", i, Slices);
  // The readers end up in slice order, which ReaderOf and the playback rely on.
  std::sort(Out.begin(), Out.end(),
            [](const std::unique_ptr<ShardReader> &a, const std::unique_ptr<ShardReader> &b) {
              return a->Header().Index < b->Header().Index;
            });
}

void ShardRun::Check() {
  // A Whole run computes no identity and opens no shard file.
  if (Mode == Whole) return;
  ComputeIdentity();
  const unsigned Total = m_Id.InputRecords;
  switch (Mode) {
  case Whole:
    break;
  case Slice:
    ShardSlice(Total, m_Index, m_Count, m_First, m_End);
    // Reading can stop after the slice's last record; earlier records are still read, and Query
    // drops them.
    m_Need = m_End;
    break;
  case Merge: {
    // The first file says how many slices there are; every file must agree.
    ShardReader First;
    // This reader only supplies the slice count; OpenSet opens every file again, and Need equals
    // Slices, so all slices must be given.
    First.Open(m_OutcomeNames[0]);
    const unsigned Slices = First.Header().Count;
    OpenSet(m_OutcomeNames, SHARD_Outcomes, Slices, Slices, 0, Total, m_Outcomes);
    break;
  }
  case ChunkSearch:
  case ChunkStep:
    ShardSlice(Total, m_Chunk, m_ChunkCount, m_ChunkFirst, m_ChunkEnd);
    // The earlier chunks' outcomes cover the whole input split into m_ChunkCount slices, of which
    // only chunks 1 to j-1 are needed.
    OpenSet(m_OutcomeNames, SHARD_Outcomes, m_Chunk - 1, m_ChunkCount, 0, Total, m_Outcomes);
    if (!m_IndexIn.empty()) OpenIndex();
    if (Mode == ChunkSearch) {
      unsigned F = 0, E = 0;
      // The search slice is cut from the chunk's own records: with the chunk at records 100 to
      // 200, ShardSlice splits 100 records, and both ends are shifted by 100.
      ShardSlice(m_ChunkEnd - m_ChunkFirst, m_Index, m_Count, F, E);
      m_First = m_ChunkFirst + F;
      m_End = m_ChunkFirst + E;
      m_Need = m_End;
    } else {
      ShardReader First;
      First.Open(m_SearchNames[0]);
      // The search files split the chunk's own range into as many slices as the first search
      // file's header states.
      const unsigned Slices = First.Header().Count;
      OpenSet(m_SearchNames, SHARD_Searches, Slices, Slices, m_ChunkFirst, m_ChunkEnd,
              m_Searches);
      m_First = m_ChunkFirst;
      m_End = m_ChunkEnd;
      m_Need = m_ChunkEnd;
    }
    break;
  }
}

// The index handed on by the chunk before: of this run, and of the seeds
// of every chunk before this one.
void ShardRun::OpenIndex() {
  m_IndexFile.reset(new ShardReader);
  ShardReader &R = *m_IndexFile;
  R.Open(m_IndexIn);
  CheckIdentity(R, SHARD_Index);
  const ShardHeader &H = R.Header();
  // The index must be the one written by chunk j-1's step: the same chunk count, Index j-1, and
  // covering records from 0 to this chunk's first.
  if (H.Count != m_ChunkCount || H.Index + 1 != m_Chunk || H.First != 0 || H.End != m_ChunkFirst)
    Die("Shard file %s is the index through chunk %u/%u (records 1 to %u); chunk %u/%u needs the "
        "one through chunk %u/%u (records 1 to %u)",
        m_IndexIn.c_str(), H.Index, H.Count, H.End, m_Chunk, m_ChunkCount, m_Chunk - 1,
        m_ChunkCount, m_ChunkFirst);
}

void ShardRun::CheckEnds(Readers &R) {
  for (auto &p : R) p->CheckEnd();
}

bool OutcomePlayback::Find(Ultra &U, const QueryRef &Q, HitSink *Sink, SearchHit &Best) {
  // The engine's query number is the input record number, which picks the file holding that
  // record.
  return ReaderOf(*m_Files, Q.Number).Play(Q.Label, Q.Seq, Q.L, U, Sink, Best);
}

unsigned OutcomePlayback::StoreLibSeed(Ultra &U, const char *Label, const byte *Seq, unsigned L) {
  switch (m_Words) {
  case Indexed:
    return U.AddSeed(Label, Seq, L);
  case IndexedLater:
    return U.AddSeedIndexedLater(Label, Seq, L);
  case Unindexed:
    break;
  }
  // Unindexed leaves the switch and reaches this call.
  return U.AddSeedUnindexed(Label, Seq, L);
}

// Only a chunk's searches look the earlier seeds up by their words, and an
// in-order step that hands the index on: the other in-order steps count the
// words of the chunk's own seeds alone (those added since a record), and
// the merge only writes. A loaded index lists the earlier seeds' words.
OutcomePlayback::SeedWords ShardRun::SeedWordsPlayed() const {
  // A loaded index will supply the earlier seeds' words, so seeds rebuilt before it only get their
  // words indexed later.
  if (Mode == ChunkSearch || (Mode == ChunkStep && !m_IndexOut.empty()))
    return m_IndexIn.empty() ? OutcomePlayback::Indexed : OutcomePlayback::IndexedLater;
  return OutcomePlayback::Unindexed;
}

void ShardRun::PlayOutcomes(Clusterer &C) {
  // Whole and Slice runs play nothing. A merge plays every slice, and the chunk modes play the
  // chunks before theirs.
  if (Mode == Whole || Mode == Slice) return;
  m_Playback.Init(m_Outcomes, SeedWordsPlayed());
  C.SetOutcomes(&m_Playback);
}

// The header of a shard file this run writes: its identity, kind and part.
ShardHeader ShardRun::HeaderOf(unsigned Kind, unsigned Index, unsigned Count, unsigned First,
                               unsigned End) const {
  ShardHeader H;
  H.Kind = Kind;
  H.Id = m_Id;
  H.Index = Index;
  H.Count = Count;
  H.First = First;
  H.End = End;
  return H;
}

void ShardRun::Start(Clusterer &C) {
  if (Mode == Whole || Mode == Merge) return;
  // The step's outcome file is numbered as chunk j of J over the chunk's records. A Slice writes
  // outcomes and a ChunkSearch writes search records, both numbered by --shard.
  if (Mode == ChunkStep)
    m_Writer.Create(m_ShardOut, HeaderOf(SHARD_Outcomes, m_Chunk, m_ChunkCount, m_First, m_End));
  else
    m_Writer.Create(m_ShardOut, HeaderOf(Mode == Slice ? SHARD_Outcomes : SHARD_Searches, m_Index,
                                         m_Count, m_First, m_End));
  // Only a Slice adds the writer now. ChunkStep adds it in EnterChunk, so outcomes replayed for
  // earlier chunks are not written again.
  if (Mode == Slice) C.AddSink(&m_Writer);
}

// Runs once, at the first record of chunk j, or from End if none comes. By then every earlier
// chunk's outcomes must be used up and playback is switched off. The store's entry count marks
// where the chunk's own seeds begin.
void ShardRun::EnterChunk(Clusterer &C) {
  m_InChunk = true;
  CheckEnds(m_Outcomes);
  C.SetOutcomes(nullptr);
  m_ChunkSeeds = C.GetStore().GetEntryCount();
  m_Engine = &C;
  if (m_IndexFile) {
    // Every earlier seed is stored: the index of their words comes whole.
    m_IndexFile->ReadIndex(C.GetStoreToLoad());
    m_IndexFile->CheckEnd();
    m_IndexFile.reset();
  }
  const LengthLimits &Lengths = C.GetSettings().Lengths;
  if (Mode == ChunkSearch) {
    // Batches hold 256 queries per thread, for example 1024 with 4 threads; a thread count of 0
    // counts as 1.
    m_Batches.Init(256 * (m_Threads == 0 ? 1 : m_Threads), Lengths, *this);
    return;
  }
  C.AddSink(&m_Writer);
  C.UseRecordedSearches();
  // Batches of one make each record replayed before the next is read, keeping input order.
  m_Batches.Init(1, Lengths, *this);
}

void ShardRun::SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) {
  if (Mode == ChunkSearch) {
    m_Engine->SearchRecorded(Queries, n, m_Threads);
    return;
  }
  // The in-order step is given every record of the chunk, from its first.
  for (unsigned i = 0; i < n; ++i) {
    // m_RecordsRead counts every record given, searched or not, so Record stays the input record
    // number used to pick the search file.
    const unsigned Record = m_ChunkFirst + m_RecordsRead++;
    if (Queries[i].Search)
      ReaderOf(m_Searches, Record).ReadSearch(Queries[i], m_Engine->GetStore(), m_ChunkSeeds);
  }
}

void ShardRun::TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) {
  if (Mode == ChunkSearch) {
    // Only queries marked for search get a search record.
    if (Q.Search) m_Writer.WriteSearch(Q);
  } else
    m_Engine->ReplayQuery(Q, Pos, Read);
}

void ShardRun::Query(Clusterer &C, unsigned Record, const char *Label, const byte *Seq, unsigned L,
                     unsigned Pos, const std::string &Read) {
  switch (Mode) {
  case Whole:
  case Slice:
    // Records before m_First are dropped; m_First stays 0 in a Whole run, so every record is added
    // there.
    if (Record >= m_First) C.AddQuery(Label, Seq, L, Pos, Read);
    return;
  case Merge:
    C.AddQuery(Label, Seq, L, Pos, Read);
    return;
  case ChunkSearch:
  case ChunkStep:
    break;
  }
  if (Record < m_ChunkFirst) {
    // The chunks before: their outcomes rebuild the seeds and the counts.
    C.AddQuery(Label, Seq, L, Pos, Read);
    return;
  }
  if (!m_InChunk) EnterChunk(C);
  // A search job skips the chunk's records before its own slice. It still enters the chunk at the
  // chunk's first record.
  if (Mode == ChunkSearch && Record < m_First) return;
  m_Batches.Add(Label, Seq, L, Pos, Read);
}

void ShardRun::End(Clusterer &C) {
  if (Mode != ChunkSearch && Mode != ChunkStep) return;
  // Entering here covers input that ended before the chunk began, so the index is still loaded and
  // the writer still added. Flush then handles the last partial batch.
  if (!m_InChunk) EnterChunk(C);
  m_Batches.Flush();
  if (!m_IndexOut.empty()) {
    ShardWriter W;
    // The index written covers records 0 to the chunk's end and is numbered chunk j, which chunk
    // j+1's OpenIndex requires.
    W.Create(m_IndexOut, HeaderOf(SHARD_Index, m_Chunk, m_ChunkCount, 0, m_ChunkEnd));
    W.WriteIndex(C.GetStore());
    W.Close();
  }
}

void ShardRun::Close(Clusterer &C) {
  (void)C;
  // In modes that read no search files, m_Searches is empty. The writer is opened, and so closed,
  // only in the three writing modes.
  CheckEnds(m_Outcomes);
  CheckEnds(m_Searches);
  if (Mode == Slice || Mode == ChunkSearch || Mode == ChunkStep) m_Writer.Close();
}
