// Conversions of cluster records: to annotated FASTA, and one sequence
// written gapped as aligned to its seed. The commands (--sortvx, --vx2clstr,
// --clstr2vx, --vx2fasta) are in cmd/convert.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "frame/myutils.h"
#include "records/vxfile.h"
#include "seqs/seqdb.h"

// Writes, for each record of VX in sorted order whose type letter occurs in
// Types (--types), a FASTA record of its query's sequence taken from DB:
//   ">%u|%.1f%%|%s" (cluster number, identity, label) for an H record,
//   ">%u|*|%s" for any other type,
// then the letters on one line, gapped by the record's alignment
// (WriteGappedSeq). Every record is checked before the output is created, so
// a failure leaves no cut file. Fatal: "Invalid --types, L and D not
// allowed", "Duplicate FASTA label in input '%s'", "Label not found
// (inconsistent use of --trunclabel?) '%s'", and the WriteGappedSeq errors.
void ToFASTA(const VXFile &VX, const std::string &FileName, const SeqDB &DB,
             const std::string &Types);

// One sequence line: when Alignment is a compressed path (not empty and not
// beginning with "?", "*" or "("), each M column writes the next letter in
// upper case, D the next letter in lower case, I a "-"; otherwise all L
// letters in upper case. Ends with a line feed. The path must use exactly
// the L letters: fatal "Invalid state in path %c, compressed %s" for a
// column letter other than M, D, I, and "Seq length %u, compressed L %u %s"
// (L, letters the path uses, Alignment) when the counts differ. Letters
// past the sequence are never read; nothing is written on failure.
void WriteGappedSeq(FILE *f, const byte *Seq, unsigned L, const char *Alignment);
