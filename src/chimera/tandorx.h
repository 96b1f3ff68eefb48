// The detailed chimera report (--reportx): the three-way alignment of the
// query with its two parents in rows of 80 columns, the vote of every column,
// the chimeric model, and the scores.
#pragma once

#include <cstdio>
#include <string>
#include "chimera/chimerahit.h"
#include "frame/myutils.h"

// One block for Hit, whose left parent is P1 and right parent P2; the paths
// align the query (first sequence) with each parent.
void WriteChimeReportX(FILE *f, const ChimeraHit &Hit, const byte *Q, unsigned QL,
                       const std::string &P1Label, const byte *P1, unsigned P1L,
                       const char *PathQP1, const std::string &P2Label, const byte *P2,
                       unsigned P2L, const char *PathQP2);
