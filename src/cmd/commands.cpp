// The command table, in the order the entry tests the options, with the
// options each command takes. An option given to a command that does not
// take it is refused, so a new option is added here to the rows of the
// commands that read it (or to CommonOptions when every command does).
#include "cmd/commands.h"

// Taken by every command: messages, the log and the thread count ("trace"
// and "verbose" change nothing and are kept for old scripts).
const char *const g_CommonOptions =
    "quiet log logopts help version svnmods compilerinfo threads logmemgrows trace verbose";

// Option groups, joined into the rows below.
#define READ_OPTIONS " trunclabels"
#define ALIGN_OPTIONS " match mismatch gapopen gapext fastalign hsp hspscore band k"
#define SEARCH_OPTIONS                                                                        \
  " id w stepwords maxaccepts maxrejects wordcountreject bump rev allhits output_rejects self " \
  "idprefix exact optimal check_fast logbadhsps" ALIGN_OPTIONS
#define CLUSTER_OPTIONS                                                                        \
  " input lib libonly vx blastout fastapairs tabular reps clusters clusters_header clstr summary " \
  "summary_plots rowlen idchar diffchar blast_termgaps sortinput split tmpdir usersort minlen " \
  "maxlen amino nucleo shard shardout chunk chunkstate chunksearches chunkindex chunkindexout "  \
  "cov_short cov_long "                                                                        \
  "abundance table biom sample"                                                                \
  SEARCH_OPTIONS READ_OPTIONS

const CommandDef g_Commands[] = {
    {"quarn", &opt_quarn, CmdQuarn, false, "mint"},
    {"tandor", &opt_tandor, CmdTandor, false,
     "lib report reportx savechunks threeway chunks minchunk ovchunks minsnps mint minh minlen "
     "maxlen fastalign_chime parent_abundance" SEARCH_OPTIONS READ_OPTIONS},
    {"sortvx", &opt_sortvx, CmdSortVX, false, "output"},
    {"vx2clstr", &opt_vx2clstr, CmdVX2Clstr, false, "output"},
    {"clstr2vx", &opt_clstr2vx, CmdClstr2VX, false, "output"},
    {"vx2fasta", &opt_vx2fasta, CmdVX2Fasta, true, "input output types" READ_OPTIONS},
    {"staralign", &opt_staralign, CmdStarAlign, false, "output maxinsert" READ_OPTIONS},
    {"mergeshards", &opt_mergeshards, CmdMergeShards, true, CLUSTER_OPTIONS},
    {"input", &opt_input, CmdCluster, true, CLUSTER_OPTIONS},
    {"test", &opt_test, CmdTest, false, "tmpdir k hsp band hspscore amino" READ_OPTIONS},
    {"sort", &opt_sort, CmdSort, false, "output abundance" READ_OPTIONS},
    {"mergesort", &opt_mergesort, CmdMergeSort, false, "output split tmpdir"},
    {"guide", &opt_guide, CmdGuide, false,
     "output linkage amino nucleo id idprefix" ALIGN_OPTIONS READ_OPTIONS},
    {"derep", &opt_derep, CmdDerep, false, "output minsize clusters" READ_OPTIONS},
};

const unsigned g_CommandCount = sizeof(g_Commands) / sizeof(g_Commands[0]);
