// Run state shared by every command, the derived options and the usage text.
#include <cstdlib>
#include <cstring>

#include "myutils.h"

// Both strings come from build-time macros: GetVersionLine and Usage print the version, and main
// prints the revision for --svnmods.
const char *const g_Version = VEXLIN_VERSION;
const char *const g_Revision = VEXLIN_REVISION;
// The alphabet of the run. SetDerivedOptions reads it to choose the default word lengths, so it
// must be final before that call. CmdTandor sets it to true first and only then calls
// SetDerivedOptions.
bool IsNucleoAlphabet = true;
std::vector<std::string> g_Argv;
// Taken once at start-up. The run summary measures its elapsed time from this value.
time_t g_StartTime = time(nullptr);

// Joins Argv with single spaces and leaves out every thread option: "--threads" together with the
// argument after it, and any "--threads=N". For example, {"vexlin", "--sort", "a.fa", "--threads",
// "4", "--output", "b.fa"} gives "vexlin --sort a.fa --output b.fa".
std::string CmdLineText(const std::vector<std::string> &Argv) {
  std::string s;
  for (unsigned i = 0; i < SIZE(Argv); ++i) {
    // The thread count changes no result, so the files that record the
    // command line are the same bytes for every count.
    if (Argv[i] == "--threads") {
      // The value after "--threads" is skipped as well. When "--threads" is the last argument, the
      // increment simply ends the loop.
      ++i;
      continue;
    }
    // An argument shorter than ten characters is compared whole and never equals the prefix, so
    // "--thr" is kept.
    if (Argv[i].compare(0, 10, "--threads=") == 0) continue;
    // The separator goes only between kept arguments. The text therefore never starts with a
    // space, and a dropped option leaves no double space.
    if (!s.empty()) s += ' ';
    s += Argv[i];
  }
  return s;
}

std::string GetCmdLine() { return CmdLineText(g_Argv); }

// Fills in what the user left unset. --w and --k start at 0 in the option table and become 8 and 4
// for nucleotides, or 5 and 3 for amino acids, so reading them before this call gives 0. --exact
// and --optimal then override even values given on the command line.
void SetDerivedOptions() {
  if (IsNucleoAlphabet) {
    if (!optset_w) opt_w = 8;
    if (!optset_k) opt_k = 4;
  } else {
    if (!optset_w) opt_w = 5;
    if (!optset_k) opt_k = 3;
  }
  // 0 means no limit for --maxrejects, and word count rejection is off, so neither drops a
  // candidate early.
  if (opt_exact) {
    opt_maxrejects = 0;
    opt_wordcountreject = false;
  }
  // Runs after --exact, so giving both ends with --optimal's settings. Its only addition is
  // --maxaccepts 0, which means unlimited hits.
  if (opt_optimal) {
    opt_maxaccepts = 0;
    opt_maxrejects = 0;
    opt_wordcountreject = false;
  }
}

// Formats into one static buffer and returns it, so every call returns the same pointer. snprintf
// cuts a version too long for the 64 bytes rather than writing past them.
const char *GetVersionLine() {
  static char Line[64];
  snprintf(Line, sizeof(Line), "vexlin v%sq", g_Version);
  return Line;
}

namespace {

// Only the pointer is kept, not a copy of the rows, so the table given to SetCommandTable must
// outlive every later check. Until it is set the count is 0, and GetChosenCommand returns null.
const CommandDef *g_Commands = nullptr;
unsigned g_CommandCount = 0;
// The space-separated names of the options that every command accepts, matched by ListHoldsOption.
const char *g_CommonOptions = "";

// The clustering command is chosen by --input, unless --test was given at all.
bool IsClustering(const CommandDef &c) { return c.Value == &opt_input; }

// A row is chosen when its value is not empty. Clustering is the exception: once --test is given
// at all, --input never chooses clustering, so "--input a.fa --test x" runs no clustering.
bool IsChosen(const CommandDef &c) {
  return !c.Value->empty() && !(IsClustering(c) && optset_test);
}

}  // namespace

// Must run before CheckCommandOptions, CheckCommandChoice and GetChosenCommand, which otherwise
// see an empty table.
void SetCommandTable(const CommandDef *Commands, unsigned Count, const char *CommonOptions) {
  g_Commands = Commands;
  g_CommandCount = Count;
  g_CommonOptions = CommonOptions;
}

// Looks up Name as a whole word in a space-separated List. Runs of spaces are skipped, and a word
// matches only when both its length and its bytes equal Name. With List "w wordcountreject", the
// Name "word" matches neither word. A null or empty list holds nothing.
bool ListHoldsOption(const char *List, const std::string &Name) {
  if (List == nullptr) return false;
  const char *p = List;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == 0) return false;
    const char *End = p;
    while (*End != 0 && *End != ' ') ++End;
    if (Name.size() == size_t(End - p) && Name.compare(0, Name.size(), p, Name.size()) == 0)
      return true;
    p = End;
  }
}

// Works in two passes. First, any command option present with an empty value is refused. Then
// every given option must be the chosen command's own name, or appear in its row's Options list or
// in the common list.
void CheckCommandOptions() {
  // An empty command value would leave the choice to the next command of
  // the table (the clustering, with --input), which is not what was asked.
  for (unsigned i = 0; i < g_CommandCount; ++i) {
    const CommandDef &c = g_Commands[i];
    if (c.Value->empty() && IsOptionGiven(c.Name))
      CmdLineError("Option --%s needs a value, got ''", c.Name);
  }
  const CommandDef *Chosen = GetChosenCommand();
  // With no command chosen there is nothing to check the options against, and the missing command
  // is left to the caller.
  if (Chosen == nullptr) return;
  for (const std::string &Name : GetGivenOptions()) {
    if (Name == Chosen->Name || ListHoldsOption(Chosen->Options, Name) ||
        ListHoldsOption(g_CommonOptions, Name))
      continue;
    // The clustering row is recognised by its value pointer, so its message names --input.
    if (IsClustering(*Chosen))
      CmdLineError("Option --%s is not used by clustering (--input)", Name.c_str());
    CmdLineError("Option --%s is not used by --%s", Name.c_str(), Chosen->Name);
  }
}

// Returns the first row in table order that IsChosen accepts, or null. If several were given, the
// table order would decide, but CheckCommandChoice refuses such runs except for --input.
const CommandDef *GetChosenCommand() {
  for (unsigned i = 0; i < g_CommandCount; ++i)
    if (IsChosen(g_Commands[i])) return &g_Commands[i];
  return nullptr;
}

// Refuses a second command. Rows other than clustering that have a value are counted, and the
// second one found is an error naming both. Clustering is left out of the count because --input
// also serves commands whose row is marked ReadsInput.
void CheckCommandChoice() {
  const CommandDef *Chosen = nullptr;
  for (unsigned i = 0; i < g_CommandCount; ++i) {
    const CommandDef &c = g_Commands[i];
    if (IsClustering(c) || c.Value->empty()) continue;
    if (Chosen != nullptr)
      CmdLineError("One command per run: --%s and --%s were both given", Chosen->Name, c.Name);
    Chosen = &c;
  }
  // With --test given, --input never means clustering, so it may stand beside any command.
  if (Chosen != nullptr && !Chosen->ReadsInput && !opt_input.empty() && !optset_test)
    CmdLineError("One command per run: --%s and --input (clustering) were both given",
                 Chosen->Name);
  if (opt_libonly && opt_lib.empty()) CmdLineError("--libonly needs --lib");
}

// A raw string: indentation and line breaks print exactly as laid out here, and no character needs
// escaping.
static const char g_UsageText[] =
    R"(Sort sequences by length, use --mergesort for very large files:
   vexlin --sort seqs.fasta --output seqs_sorted.fasta
   vexlin --mergesort seqs.fasta --output seqs_sorted.fasta [--split N] [--tmpdir dir]
      --split N is partition size in Mb (default 1000).
      --tmpdir dir is the folder for a private folder of partition files
                   (default $TMPDIR, else the current folder).

Dereplicate (collapse identical sequences, case ignored, U = T):
   vexlin --derep reads.fastq.gz --output uniques.fasta [--minsize n] [--clusters map.tsv]
      Labels of the uniques end in ";size=N" (their records' sizes summed);
      written by decreasing size, then first appearance.
      --minsize n      Drop uniques of size below n (default 1).
      --clusters file  Each record's label and its unique's label (tab-separated).

Cluster de novo:
   vexlin --input seqs_sorted.fasta --vx results.vx --id 0.90
   vexlin --input seqs.fastq.gz --sortinput --vx results.vx --id 0.90
   vexlin --input seqs.fasta --sortinput --id 0.97 --reps reps.fasta --clusters clusters.tsv

Database search without clustering:
   vexlin --input seqs.fasta --lib database.fasta --vx results.vx --id 0.90 --libonly

Database search, cluster seqs that don't match:
   vexlin --input seqs_sorted.fasta --lib database.fasta --vx results.vx --id 0.90

Sharded runs (slices on several machines, joined into the outputs of one run):
   vexlin --input q.fasta --lib db.fasta --libonly --vx r.vx --shard 2/4 --shardout r.2.shard
   vexlin --input q.fasta --lib db.fasta --libonly --vx r.vx --mergeshards r.1.shard,...,r.4.shard
      --shard i/N      Search only the i-th of N slices of the queries (by record position).
      --shardout file  Shard file of this job (its outcomes and what it covers).
      --mergeshards files  Join the shard files (comma-separated); the other options must be
                       those of the shards.
   De novo, chunk j of J of the sorted input (see man vexlin and workflow/Snakefile):
      --chunk j/J --shard i/N --chunkstate e1,..   Search slice i of chunk j against the seeds
                       of the chunks before it (their outcome files).
      --chunk j/J --chunksearches s1,..,sN --chunkstate e1,..   Replay chunk j in input order;
                       its --shardout file is chunk j's outcome file for --mergeshards.

File format conversions:
   vexlin --vx2clstr results.vx --output results.clstr
   vexlin --clstr2vx cd_hit.clstr --output results.vx
   vexlin --vx2fasta results.vx --input seqs.fasta --output results.fasta [--types abc]
      --types abc...  Record types to include (default SH).

Create multiple alignment for each cluster:
   vexlin --staralign results.fasta --output results_aligned.fasta
      --maxinsert n   Skip a cluster with more insertion columns (default 1024, 0=no limit).

Sort results by cluster number:
   vexlin --sortvx results.vx --output results_sorted.vx

Chimera search (nucleotides), against a reference set or de novo:
   vexlin --tandor queries.fasta --lib refs.fasta --report chimeras.txt
   vexlin --tandor queries.fasta --report chimeras.txt
      --reportx, --threeway, --savechunks filename  Further reports (see man vexlin).
      --chunks n, --minchunk n, --minh f             Chunking and scoring (see man vexlin).
      --parent_abundance r  De novo: parents at least r times as abundant as the query
                       (;size=N in the labels; default 2.0; used when sizes are present or r is given).

Guide tree (Newick) of all sequences:
   vexlin --guide seqs.fasta --output tree.nwk [--linkage avg|max|min|biased]
      --id f          Pairs below this HSP identity get distance 10 (default 0.9, 0=align all).

Only one command is run per invocation. Values may be given as --option value
or --option=value.

Input:
   FASTA or FASTQ files, plain or compressed with gzip or bgzip, wherever a
   sequence file is read; "-" is standard input for --input and --sort.
   --sortinput            Sort the input by length in this run (in memory, or by
                          merge in --tmpdir when larger than --split Mb).
   --usersort             Don't assume input is sorted by length (default assume sorted).
   --maxlen L             Ignore query sequences longer than L (default 10000, 0=no limit).
   --minlen L             Ignore query sequences shorter than L (default 10).
   --amino                Input is amino acids (default infer from ACGTU frequencies).
   --nucleo               Input is nucleotides (default infer from ACGTU frequencies).

Output:
   --trunclabels          Truncate FASTA labels at first white space.
   --allhits              Write all accepts to .vx file (default top hit/no match only).
   --[no]output_rejects   Write rejects to .vx file (default output top hit/no match only).
   --log filename         Log file with miscellaneous information.
   --reps filename        Representative sequences (FASTA), in cluster order.
   --clusters filename    Representative and member label of each sequence (tab-separated).
     --clusters_header      Start --clusters with a header line.
   --clstr filename       Clusters as a .clstr listing (tab-separated, identities with 2 decimals).
   --summary filename     Run summary (JSON, laid out as a MultiQC custom-content table).
   --summary_plots prefix Cluster-size and identity plots for MultiQC (prefix_*_mqc.json).
   --table filename       Library search: count table, library sequences by samples (TSV).
     --biom filename        The count table as BIOM 1.0 (JSON).
     --sample name          Sample of queries whose label has no ;sample=NAME field.
   --abundance            Sequences weigh their ;size=N: --sortinput and --sort order by
                          decreasing size, then length; --reps, --clusters, --summary
                          carry summed sizes.
   --fastapairs filename  Pair-wise alignments for all hits in FASTA format.
   --tabular filename     BLAST tabular hits (12 columns, as BLAST's -outfmt 6).
   --blastout filename    BLAST-like alignments.
     --rowlen n             Row length for --blastout (default 64, 0=one row).
     --idchar c             Character for identities in --blastout (default '|').
     --diffchar c           Character for mismatches in --blastout (default ' ').
     --[no]blast_termgaps   Show terminal gaps in --blastout (default don't show).
   Outputs are written in full or not at all: an existing file is replaced
   only when the run succeeds. "-" is standard output.

Search:
   --id f                 Minimum identity for a hit, 0 to 1 (default 0.9).
   --maxaccepts n         Maximum hits before quitting search (default 1, 0=infinity).
   --maxrejects n         Maximum rejects before quitting search (default 8, 0=infinity).
   --w n                  Word length for windex (default 5 amino acids, 8 nucleotides).
   --[no]wordcountreject  Dis/enable word count rejection (default enabled).
   --bump n               Bump percent, 0 to 100 (default 50, 0=don't bump).
   --stepwords n          Target nr. of common words (default 8, 0=don't step).
   --rev                  Reverse strand matching (default plus strand only).
   --libonly              Match to --lib only (default add new seed if not matched).
   --self                 Ignore target sequence with same label as query.
   --idprefix n           First n letters of query and seed must be identical (default 0).
   --cov_short f          A hit's alignment covers at least f of the shorter sequence, 0 to 1
                          (terminal gaps uncovered; judged before --id; default 0=any).
   --cov_long f           The same for the longer sequence (default 0=any).
   --exact                Same as --maxrejects 0 --nowordcountreject.
   --optimal              Same as --maxrejects 0 --maxaccepts 0 --nowordcountreject.

Alignment:
   --match s              Match score, 0 or more (nucleotides only, default 2.0).
   --mismatch s           Mismatch score, 0 or less (nucleotides only, default -1.0).
   --gapopen s            Gap open penalties (see man vexlin).
   --gapext s             Gap extend penalties (see man vexlin).
   --[no]fastalign        [Don't] use HSPs and banding for speed (default do use).
   --hsp n                Minimum length of HSP (default 32).
   --hspscore s           Minimum score/col for HSP (default 1.0).
   --k n                  Word length for HSP-finding (default 3 amino acids, 4 nucleotides).
   --band n               Band radius for regions between HSPs (default 16, 0=don't band).
   --check_fast           Compare fast & slow alignments and report statistics in --log file.

Misc:
   --help, -h             This help.
   --quiet, -q            Don't output progress messages to stderr.
   --threads n            Threads to use (default 1, 0=every core); results do not depend on it.
   --version              Write version to standard output and exit.
   file: name             Read further arguments from the file name.)";

// Prints the version and the usage text to standard output and ends the process with status 0,
// never returning. main calls it when no argument was given.
void Usage() {
  printf("\n");
  printf("\n");
  printf("VEXLIN %sq\n", g_Version);
  printf("\n");
  printf("%s", g_UsageText);
  printf("\n");
  exit(0);
}
