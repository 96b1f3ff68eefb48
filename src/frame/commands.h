// Command handlers, one per command. Each reads its settings from the option
// table and its inputs from the files named there, and stops the process on
// the first fatal error. main runs exactly one of them.
#pragma once

void CmdQuarn();        // --quarn      chimera vote statistic
void CmdTandor();       // --tandor     chimera search
void CmdSortVX();       // --sortvx     sort cluster records by cluster number
void CmdVX2Clstr();     // --vx2clstr   cluster records to cluster listing
void CmdClstr2VX();     // --clstr2vx   cluster listing to cluster records
void CmdVX2Fasta();     // --vx2fasta   cluster records to annotated FASTA
void CmdStarAlign();    // --staralign  star alignment of clusters
void CmdCluster();      // --input      clustering and library search
void CmdTest();         // --test       self-test
void CmdSort();         // --sort       sort by length
void CmdMergeSort();    // --mergesort  external merge sort
void CmdGuide();        // --guide      guide tree
