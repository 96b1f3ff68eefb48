// Run state shared by every command, the derived options and the usage text.
#include <cstdlib>

#include "myutils.h"

const char *const g_Revision = "579";
bool IsNucleoAlphabet = true;
std::vector<std::string> g_Argv;
time_t g_StartTime = time(nullptr);

std::string GetCmdLine() {
  std::string s;
  for (unsigned i = 0; i < SIZE(g_Argv); ++i) {
    if (i > 0) s += ' ';
    s += g_Argv[i];
  }
  return s;
}

void SetDerivedOptions() {
  if (IsNucleoAlphabet) {
    if (!optset_w) opt_w = 8;
    if (!optset_k) opt_k = 4;
  } else {
    if (!optset_w) opt_w = 5;
    if (!optset_k) opt_k = 3;
  }
  if (opt_exact) {
    opt_maxrejects = 0;
    opt_wordcountreject = false;
  }
  if (opt_optimal) {
    opt_maxaccepts = 0;
    opt_maxrejects = 0;
    opt_wordcountreject = false;
  }
}

static const char g_UsageText[] =
R"(Sort sequences by length, use --mergesort for very large files:
   vexlin --sort seqs.fasta --output seqs_sorted.fasta
   vexlin --mergesort seqs.fasta --output seqs_sorted.fasta [--split N] [--tmpdir dir]
      --split N is partition size in Mb (default 1000).
      --tmpdir dir is directory for partition files (default current dir).

Cluster de novo:
   vexlin --input seqs_sorted.fasta --vx results.vx --id 0.90
   vexlin --input seqs.fastq.gz --sortinput --vx results.vx --id 0.90

Database search without clustering:
   vexlin --input seqs.fasta --lib database.fasta --vx results.vx --id 0.90 --libonly

Database search, cluster seqs that don't match:
   vexlin --input seqs_sorted.fasta --lib database.fasta --vx results.vx --id 0.90

File format conversions:
   vexlin --vx2clstr results.vx --output results.clstr
   vexlin --clstr2vx cd_hit.clstr --output results.vx
   vexlin --vx2fasta results.vx --input seqs.fasta --output results.fasta [--types abc]
      --types abc...  Record types to include (default SH).

Create multiple alignment for each cluster:
   vexlin --staralign results.fasta --output results_aligned.fasta

Sort results by cluster number:
   vexlin --sortvx results.vx --output results_sorted.vx

Input:
   FASTA or FASTQ files, plain or compressed with gzip or bgzip, wherever a
   sequence file is read; "-" is standard input for --input and --sort.
   --sortinput            Sort the input by length in this run (in memory, or by
                          merge in --tmpdir when larger than --split Mb).
   --usersort             Don't assume input is sorted by length (default assume sorted).
   --maxlen L             Ignore query sequences longer than L (default 10000).
   --minlen L             Ignore query sequences shorter than L (default 16).
   --amino                Input is amino acids (default infer from ACGTU frequencies).
   --nucleo               Input is nucelotides (default infer from ACGTU frequencies).

Output:
   --trunclabels          Truncate FASTA labels at first white space.
   --allhits              Write all accepts to .vx file (default top hit/no match only).
   --[no]output_rejects   Write rejects to .vx file (default output top hit/no match only).
   --log filename         Log file with miscellaneous information.
   --fastapairs filename  Pair-wise alignments for all hits in FASTA format.
   --blastout filename    BLAST-like alignments.
     --rowlen n             Row length for --blastout (default 64).
     --idchar c             Character for identities in --blastout (default '|').
     --diffchar c           Character for mismatches in --blastout (default ' ').
     --[no]blast_termgaps   Show terminal gaps in --blastout (default don't show).

Search:
   --id f                 Minimum identity for a hit (default 0.9).
   --maxaccepts n         Maximum hits before quitting search (default 1, 0=infinity).
   --maxrejects n         Maximum rejects before quitting search (default 8, 0=infinity).
   --w n                  Word length for windex (default 5 aa.s, 8 nuc.s).
   --[no]wordcountreject  Dis/enable word count rejection (default enabled).
   --bump n               Bump percent (default 50, 0=don't bump).
   --stepwords n          Target nr. of common words (default 8, 0=don't step).
   --rev                  Reverse strand matching (default plus strand only)
   --libonly              Match to --lib only (default add new seed if not matched).
   --self                 Ignore target sequence with same label as query.
   --idprefix n           First n letters of query and seed must be identical (default 0).
   --exact                Same as --maxrejects 0 --nowordcountreject.
   --optimal              Same as --maxrejects 0 --maxaccepts 0 --nowordcountreject.

Alignment:
   --match s              Match score (nucleotides only, default 2.0).
   --mismatch s           Mismatch score (nucleotides only, default -1.0).
   --gaopen s             Gap open penalties (see manual).
   --gapext s             Gap extend penalies (see manual).
   --[no]fastalign        [Don't] use HSPs and banding for speed (default do use).
   --hsp n                Minimum length of HSP (default 32).
   --hspscore s           Minimum score/col for HSP (default 1.0)
   --k n                  Word length for HSP-finding (default 3 amino acids, 4 nucleotides).
   --band n               Band radius for regions between HSPs (default 16, 0=don't band).
   --check_fast           Compare fast & slow alignments and report statistics in --log file.

Misc:
   --help                 This help.
   --quiet                Don't output progress messages to stderr.
   --version              Write version to standard output and exit.)";

void Usage() {
  printf("\n");
  printf("\n");
  printf("VEXLIN 1.1.%sq\n", g_Revision);
  printf("\n");
  printf("%s", g_UsageText);
  printf("\n");
  exit(0);
}
