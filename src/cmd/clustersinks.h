// The result files of a clustering run as sinks of its engine's events
// (search/clustersink.h): the record file (--vx), the BLAST-like blocks
// (--blastout), the gapped FASTA pairs (--fastapairs), the tabular hits
// (--tabular) and the cluster outputs (--reps, --clusters, --clstr,
// --summary, --table, --biom). The command opens the files its options
// name and adds their writers to the engine, which each reads its seeds,
// scoring and clusters from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/blastout.h"
#include "search/clusterer.h"
#include "records/clusterout.h"
#include "search/clustersink.h"

// The result files of a run, read once from the options by the command; an
// empty name means the file is not wanted.
struct ClusterResultSettings {
  std::string CmdLine;      // the command line the .vx and --blastout headers record
  std::string VX;           // --vx
  double HitFractId = 0.9;  // --id: a hit at or above it is an H record, below an R record
  std::string BlastOut;     // --blastout
  BlastSettings Blast;
  std::string FastaPairs;         // --fastapairs
  std::string Tabular;            // --tabular
  ClusterOutputSettings Outputs;  // --reps, --clusters, --clstr, --summary

  bool AnyRequested() const {
    return !VX.empty() || !BlastOut.empty() || !FastaPairs.empty() || !Tabular.empty() ||
           Outputs.AnyRequested();
  }
};

class ClusterWriters {
 public:
  // Creates the files S names (the record file, the BLAST-like blocks, the
  // pairs, the tabular hits, the cluster outputs, in this order) and adds
  // their writers to C as sinks; they get its events in the same order.
  void Open(const ClusterResultSettings &S, Clusterer &C);

 private:
  std::vector<std::unique_ptr<ClusterSink>> m_Sinks;
};
