// The command table, in the order the entry tests the options.
#include "cmd/commands.h"

const CommandDef g_Commands[] = {
    {"quarn", &opt_quarn, CmdQuarn, false},
    {"tandor", &opt_tandor, CmdTandor, false},
    {"sortvx", &opt_sortvx, CmdSortVX, false},
    {"vx2clstr", &opt_vx2clstr, CmdVX2Clstr, false},
    {"clstr2vx", &opt_clstr2vx, CmdClstr2VX, false},
    {"vx2fasta", &opt_vx2fasta, CmdVX2Fasta, true},
    {"staralign", &opt_staralign, CmdStarAlign, false},
    {"mergeshards", &opt_mergeshards, CmdMergeShards, true},
    {"input", &opt_input, CmdCluster, true},
    {"test", &opt_test, CmdTest, false},
    {"sort", &opt_sort, CmdSort, false},
    {"mergesort", &opt_mergesort, CmdMergeSort, false},
    {"guide", &opt_guide, CmdGuide, false},
    {"derep", &opt_derep, CmdDerep, false},
};

const unsigned g_CommandCount = sizeof(g_Commands) / sizeof(g_Commands[0]);
