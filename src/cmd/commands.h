// The command layer: one handler per command, each in a file of its own in
// this folder, and the table main dispatches from (commands.cpp). A handler
// reads its settings from the option table and its inputs from the files
// named there, and stops the process on the first fatal error.
//
// A new command: a file here with its handler, a row in g_Commands (in the
// place of its test in the dispatch order, with the options it takes), its
// option in frame/myopts.h and its lines in the usage text (frame/entry.cpp).
// A new option: its row in frame/myopts.h and its name in the rows of
// g_Commands of the commands that read it.
#pragma once

#include "frame/myutils.h"

void CmdQuarn();      // --quarn      chimera vote statistic
void CmdTandor();     // --tandor     chimera search
void CmdSortVX();     // --sortvx     sort cluster records by cluster number
void CmdVX2Clstr();   // --vx2clstr   cluster records to cluster listing
void CmdClstr2VX();   // --clstr2vx   cluster listing to cluster records
void CmdVX2Fasta();   // --vx2fasta   cluster records to annotated FASTA
void CmdStarAlign();  // --staralign  star alignment of clusters
void CmdMergeShards();  // --mergeshards  join a sharded run's outcomes
void CmdCluster();    // --input      clustering and library search
void CmdTest();       // --test       self-test
void CmdSort();       // --sort       sort by length
void CmdMergeSort();  // --mergesort  external merge sort
void CmdGuide();      // --guide      guide tree
void CmdDerep();      // --derep      collapse identical sequences

// Every command in dispatch order: the first whose option is given runs.
extern const CommandDef g_Commands[];
extern const unsigned g_CommandCount;

// The options every command takes (space-separated).
extern const char *const g_CommonOptions;
