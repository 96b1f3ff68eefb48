// The optional result files of a clustering run, beside the record file:
//
//   --reps FILE      the representatives (new seeds, and library sequences
//                    that gained members) as FASTA, with their labels and
//                    letters as read, 80 letters per line, in cluster order;
//   --clusters FILE  a tab-separated table, one line per clustered sequence:
//                    representative label, member label (a representative
//                    has a line of its own); --clusters_header adds the line
//                    "representative\tmember" at the top;
//   --clstr FILE     the cluster listing in its tab-separated form: a tab
//                    after the member number, the label up to its first
//                    white space, identities with two decimals;
//   --summary FILE   a JSON run summary: counts, cluster-size distribution
//                    and identity histogram, laid out as a report section
//                    (id, section_name, plot_type "table", data);
//   --summary_plots P  the same distributions as two more report sections:
//                    P_cluster_sizes_mqc.json, a bar graph of the number of
//                    clusters of each size, and P_identity_mqc.json, a line
//                    graph of the hits per whole-percent identity (every bin
//                    from the lowest one with a hit up to 100);
//   --table FILE     a library search's count table (tab-separated): a
//                    header line "representative" and the sample names
//                    (in byte order), then one line per library sequence in
//                    library order with its label and, per sample, the sizes
//                    of the queries that hit it;
//   --biom FILE      the same counts as a BIOM 1.0 table (JSON, sparse).
//
// With --abundance each sequence weighs the size in its label (;size=N, 1
// without; abundance.h): --reps labels carry their cluster's summed size,
// --clusters has a third column with the member's size, and the summary an
// "abundance" section. The count table always counts queries by their size.
// A query's sample is its label's ;sample= field, else --sample.
//
// Each file exists only when its option is given; with none given nothing is
// kept and every call returns at once. Sequences skipped by --minlen or
// --maxlen and queries without hit under --libonly belong to no cluster and
// are listed in none of the files (the summary counts them).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "frame/myutils.h"
#include "search/runcounts.h"

class Ultra;

// The files wanted, read once from the options by the command; an empty
// name means the file is not wanted.
struct ClusterOutputSettings {
  std::string Reps;             // --reps
  std::string Clusters;         // --clusters
  bool ClustersHeader = false;  // --clusters_header
  std::string Clstr;            // --clstr
  std::string Summary;          // --summary
  std::string SummaryPlots;     // --summary_plots, the prefix of both plot files
  std::string InputName;        // --input, whose base name names the run in the summary
  bool Abundance = false;       // --abundance
  std::string Table;            // --table
  std::string Biom;             // --biom
  std::string Sample;           // --sample, for queries without a ;sample= field

  bool AnyRequested() const {
    return !Reps.empty() || !Clusters.empty() || !Clstr.empty() || !Summary.empty() ||
           !SummaryPlots.empty() || !Table.empty() || !Biom.empty();
  }
  bool CountsSamples() const { return !Table.empty() || !Biom.empty(); }
};

class ClusterOutputs {
 public:
  ClusterOutputs() = default;
  ClusterOutputs(const ClusterOutputs &) = delete;
  ClusterOutputs &operator=(const ClusterOutputs &) = delete;

  // Creates the files S names.
  void Open(const ClusterOutputSettings &S);

  // Each query as it is read, before it is clustered or skipped; the events
  // of the query follow.
  void OnQuery(const char *Label);

  // A query that became seed SeedIndex.
  void OnNewSeed(unsigned SeedIndex, const char *Label, unsigned L);

  // A query (Label, L) that joined the cluster of seed SeedIndex at FractId
  // on Strand ('+', '-', or '.' for amino acids); IsLibSeed when the seed
  // came from the library. U gives the seed's label.
  void OnMember(const Ultra &U, unsigned SeedIndex, bool IsLibSeed, const char *Label, unsigned L,
                double FractId, char Strand);

  // Writes what needs the whole run (representatives, listing, summary) and
  // closes every file. ClusterSize holds the members of each cluster,
  // seed included, by seed index.
  void Close(const Ultra &U, const std::vector<unsigned> &ClusterSize,
             const ClusterRunCounts &Counts);

 private:
  ClusterOutputSettings m_S;
  FILE *m_Reps = nullptr;
  FILE *m_Clusters = nullptr;
  FILE *m_Clstr = nullptr;
  FILE *m_Summary = nullptr;
  FILE *m_SizePlot = nullptr;
  FILE *m_IdPlot = nullptr;
  FILE *m_Table = nullptr;
  FILE *m_Biom = nullptr;

  // --clusters: library seeds whose own line was written.
  std::vector<bool> m_LibRepListed;

  // --clstr: the members in arrival order, their labels cut at white space
  // and stored one after another in m_MemberLabels.
  struct Member {
    unsigned SeedIndex;
    unsigned Length;
    float PctId;
    char Strand;
    size_t LabelOffset;
  };
  std::vector<Member> m_Members;
  std::vector<char> m_MemberLabels;

  // --summary and --summary_plots: best-hit identities in whole-percent
  // bins, 0 to 100 (empty when neither is wanted).
  std::vector<unsigned> m_IdHist;

  // --abundance: summed sizes by seed index (library seeds start at 0).
  std::vector<uint64> m_SeedSizes;
  // The size of the query of the events now (1 unless sizes are read).
  uint64 m_QuerySize = 1;

  // --table, --biom: the samples in order of first appearance, the sample
  // of the query now, the sizes by library seed and sample, the totals.
  std::vector<std::string> m_Samples;
  std::string m_SampleName;  // scratch of OnQuery
  unsigned m_QuerySample = 0;
  std::vector<std::vector<uint64>> m_Counts;
  uint64 m_Counted = 0;
  uint64 m_Matched = 0;

  unsigned SampleIndex(const std::string &Name);
  void WriteTable(const Ultra &U, unsigned LibSeeds);
  void WriteBiom(const Ultra &U, unsigned LibSeeds);
  void WriteReps(const Ultra &U, const std::vector<unsigned> &ClusterSize, unsigned LibSeeds);
  void WriteClstr(const Ultra &U, const std::vector<unsigned> &ClusterSize, unsigned LibSeeds);
  void WriteSummary(const std::vector<unsigned> &ClusterSize, const ClusterRunCounts &Counts);
  void WriteSizePlot(const std::vector<unsigned> &ClusterSize, unsigned LibSeeds);
  void WriteIdPlot();
};
