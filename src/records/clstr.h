// Cluster listing (.clstr): a text file of clusters, each a header line
// ">Cluster <n>" followed by one line per member:
//
//   0       100nt, >s1... *            the seed
//   1       98nt, >q1... at -/97%      a nucleotide member: strand, identity
//   1       97aa, >p1... at 88%        an amino-acid member: identity
//
// The member position is left-aligned in eight columns, the length is
// followed by "nt, " or "aa, ", the label by "...", the identity is in whole
// percent. Reading splits member lines at runs of white space, so tabs and
// wider spacing are read as well.
#pragma once

#include <string>

#include "records/vxfile.h"

// Writes the records of VX, in sorted order, as a listing. An S or L record
// starts a cluster; H records are its members; R, N, C and D records are not
// listed. A member whose cluster has no S or L record gets a header of its
// own cluster number. A hit's unit is "aa, " for strand "." and "nt, " for
// any other. Seed records carry no strand; their unit is "aa, " when the
// file's hit records say amino acids (strand "."), else "nt, ".
void ToClstr(const VXFile &VX, const std::string &FileName);

// Replaces the records of VX by those of a listing, then sorts them.
// Clusters are numbered 0, 1, 2, ... in file order whatever the headers say
// (one warning "Expected Cluster %u, got '%s'" at the first mismatch). A
// seed line becomes an S record, a member line an H record with the whole
// part of its identity, its strand when one is given (else "."), alignment
// "?" and the seed's label as target label ("*" when the cluster lists no
// seed). A label holding white space is taken whole: it runs from after ">"
// to the "..." before the last field (seed) or the last two (member).
// Fatal: "Invalid line (doesn't end in '%' or '*') '%s'",
// "Invalid line has %u fields: '%s'", "Missing ... in id '%s'",
// "Invalid .clstr file, didn't start with >Cluster.", and
// "Invalid cluster header '%s'" for a header without a number after
// ">Cluster ".
void ReadClstr(const std::string &FileName, VXFile &VX);
