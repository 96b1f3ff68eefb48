/*
 * Turns the clustering events into output files. OnNewSeed and OnMember write the two-column
 * representative/member listing as they arrive. OnMember also buffers each member for the grouped
 * listing and bins its identity into a histogram. Close writes the representatives' FASTA, the
 * grouped listing, a JSON summary and two JSON plots from the final cluster sizes and counts, then
 * closes each file. Open must come first. In every whole-run output, a library seed that gained no
 * member is left out.
 */
#include "search/clusterout.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "frame/outfiles.h"
#include "search/ultra.h"

namespace {

// Letters per FASTA line of a representative; a 200-letter seed is written as lines of 80, 80 and
// 40.
const unsigned FASTA_LINE_LENGTH = 80;

void WriteLabelPair(FILE *f, const char *Rep, const char *Member) {
  fputs(Rep, f);
  fputc('\t', f);
  fputs(Member, f);
  fputc('\n', f);
}

// The label as the listing shows it: up to its first white space.
size_t ClstrLabelLength(const char *Label) {
  size_t n = 0;
  while (Label[n] != 0 && !isspace((unsigned char)Label[n])) ++n;
  return n;
}

void WriteClstrLine(FILE *f, unsigned Pos, unsigned L, bool Nucleo, const char *Label,
                    size_t LabelLength) {
  // Writes the line up to the label: position, length with an nt or aa suffix, then ">" and the
  // label followed by "...", e.g. "3\t250nt, >read7...". The caller ends the line.
  fprintf(f, "%u\t%u%s, >", Pos, L, Nucleo ? "nt" : "aa");
  fwrite(Label, 1, LabelLength, f);
  fputs("...", f);
}

// Whole-percent bin of an identity: 97.0 to 97.99...% is bin 97, identical
// is 100. The small margin keeps 0.97 (stored as 0.96999...) in bin 97.
unsigned IdBin(double FractId) {
  double Pct = FractId * 100.0 + 1e-9;
  // The negated test also sends a NaN identity to bin 0, as well as zero and negative ones.
  if (!(Pct > 0)) return 0;
  if (Pct >= 100) return 100;
  return unsigned(Pct);
}

void WriteJsonString(FILE *f, const char *s) {
  fputc('"', f);
  for (const unsigned char *p = (const unsigned char *)s; *p != 0; ++p) {
    if (*p == '"' || *p == '\\')
      fprintf(f, "\\%c", *p);
    else if (*p < 0x20)
      fprintf(f, "\\u%04x", *p);
    else
      fputc(*p, f);
  }
  fputc('"', f);
}

// The run's name in a report: the input file name without its directory.
std::string SampleName(const std::string &InputName) {
  std::string Name = InputName;
  size_t Slash = Name.find_last_of('/');
  // "runs/a.fq" gives "a.fq". A name ending in a slash is kept whole, because the part after the
  // slash would be empty.
  if (Slash != std::string::npos && Slash + 1 < Name.size()) Name = Name.substr(Slash + 1);
  return Name;
}

// Number of clusters of each size; library sequences without members are no
// clusters.
std::map<unsigned, unsigned> CountSizes(const std::vector<unsigned> &ClusterSize,
                                        unsigned LibSeeds) {
  std::map<unsigned, unsigned> SizeCounts;
  for (unsigned i = 0; i < SIZE(ClusterSize); ++i) {
    // Only library seeds are dropped at size 1; a new seed with no member is still a cluster of
    // size 1.
    if (i < LibSeeds && ClusterSize[i] < 2) continue;
    ++SizeCounts[ClusterSize[i]];
  }
  return SizeCounts;
}

// The size bins of the plot: 1, 2, 3-5, 6-10, 11-20, 21-50, 51-100, ...
// (upper bounds 1, 2 and 5 times a power of ten), so that the plot has a
// handful of segments however many sizes the run has. Low and High are the
// bounds of the bin that holds Size.
void SizeBin(unsigned Size, unsigned &Low, unsigned &High) {
  unsigned long long Below = 0;
  // Walks the tops 1, 2, 5, 10, 20, 50, and so on. For Size 7: 1, 2 and 5 are below it, so Below
  // becomes 5, then top 10 gives Low 6 and High 10. Size 0 or 1 gives the bin 1-1. Tops are 64-bit
  // so they cannot wrap for sizes near UINT_MAX, and High is capped there.
  for (unsigned long long Decade = 1;; Decade *= 10)
    for (unsigned long long Top : {Decade, 2 * Decade, 5 * Decade}) {
      if (Top >= Size) {
        Low = unsigned(Below + 1);
        High = Top > UINT_MAX ? UINT_MAX : unsigned(Top);
        return;
      }
      Below = Top;
    }
}

}  // namespace

void ClusterOutputs::Open(const ClusterOutputSettings &S) {
  m_S = S;
  // Each output is opened only when its path is set. A null file pointer is what every later write
  // tests.
  if (!S.Reps.empty()) m_Reps = CreateOutputFile(S.Reps);
  if (!S.Clusters.empty()) {
    m_Clusters = CreateOutputFile(S.Clusters);
    if (S.ClustersHeader) fputs("representative\tmember\n", m_Clusters);
  }
  if (!S.Clstr.empty()) m_Clstr = CreateOutputFile(S.Clstr);
  if (!S.Summary.empty()) {
    m_Summary = CreateOutputFile(S.Summary);
    // The 101 bins (0 to 100) exist only when the summary or the plots are wanted. OnMember tests
    // their emptiness before it counts anything.
    m_IdHist.assign(101, 0);
  }
  if (!S.SummaryPlots.empty()) {
    m_SizePlot = CreateOutputFile(S.SummaryPlots + SUMMARY_PLOT_SIZES_SUFFIX);
    m_IdPlot = CreateOutputFile(S.SummaryPlots + SUMMARY_PLOT_IDENTITY_SUFFIX);
    m_IdHist.assign(101, 0);
  }
}

void ClusterOutputs::OnNewSeed(unsigned, const char *Label, unsigned) {
  // A new seed opens its cluster as a pair of its own label with itself.
  if (m_Clusters != nullptr) WriteLabelPair(m_Clusters, Label, Label);
}

void ClusterOutputs::OnMember(const Ultra &U, unsigned SeedIndex, bool IsLibSeed, const char *Label,
                              unsigned L, double FractId, char Strand) {
  if (m_Clusters != nullptr) {
    const char *RepLabel = U.GetSeedLabel(SeedIndex);
    // A library seed's self-pair is written only at its first member, so library sequences that
    // gain none stay out of the listing. The flag vector grows to the seed index on demand.
    if (IsLibSeed) {
      if (SeedIndex >= m_LibRepListed.size()) m_LibRepListed.resize(SeedIndex + 1, false);
      if (!m_LibRepListed[SeedIndex]) {
        WriteLabelPair(m_Clusters, RepLabel, RepLabel);
        m_LibRepListed[SeedIndex] = true;
      }
    }
    WriteLabelPair(m_Clusters, RepLabel, Label);
  }
  if (m_Clstr != nullptr) {
    // Only the label up to its first white space is kept, NUL-terminated, in one shared buffer.
    // Each Member holds an offset into it rather than a pointer, because the buffer may reallocate
    // as it grows.
    const size_t n = ClstrLabelLength(Label);
    m_Members.push_back(
        Member{SeedIndex, L, float(FractId * 100.0), Strand, m_MemberLabels.size()});
    m_MemberLabels.insert(m_MemberLabels.end(), Label, Label + n);
    m_MemberLabels.push_back(0);
  }
  if (!m_IdHist.empty()) ++m_IdHist[IdBin(FractId)];
}

void ClusterOutputs::Close(const Ultra &U, const std::vector<unsigned> &ClusterSize,
                           const ClusterRunCounts &Counts) {
  if (m_Reps != nullptr) {
    // Each output needs the final sizes, so it is written only here. Its pointer is then nulled,
    // which makes a second Close write nothing.
    WriteReps(U, ClusterSize, Counts.LibSeeds);
    CloseOutputFile(m_Reps, m_S.Reps);
    m_Reps = nullptr;
  }
  if (m_Clusters != nullptr) {
    CloseOutputFile(m_Clusters, m_S.Clusters);
    m_Clusters = nullptr;
  }
  if (m_Clstr != nullptr) {
    WriteClstr(U, ClusterSize, Counts.LibSeeds);
    CloseOutputFile(m_Clstr, m_S.Clstr);
    m_Clstr = nullptr;
  }
  if (m_Summary != nullptr) {
    WriteSummary(ClusterSize, Counts);
    CloseOutputFile(m_Summary, m_S.Summary);
    m_Summary = nullptr;
  }
  if (m_SizePlot != nullptr) {
    WriteSizePlot(ClusterSize, Counts.LibSeeds);
    CloseOutputFile(m_SizePlot, m_S.SummaryPlots + SUMMARY_PLOT_SIZES_SUFFIX);
    m_SizePlot = nullptr;
  }
  if (m_IdPlot != nullptr) {
    WriteIdPlot();
    CloseOutputFile(m_IdPlot, m_S.SummaryPlots + SUMMARY_PLOT_IDENTITY_SUFFIX);
    m_IdPlot = nullptr;
  }
}

void ClusterOutputs::WriteReps(const Ultra &U, const std::vector<unsigned> &ClusterSize,
                               unsigned LibSeeds) {
  FILE *f = m_Reps;
  const unsigned ClusterCount = SIZE(ClusterSize);
  for (unsigned i = 0; i < ClusterCount; ++i) {
    // A library sequence that gained no member represents nothing.
    if (i < LibSeeds && ClusterSize[i] < 2) continue;
    const byte *Seq = U.GetSeedSeq(i);
    const unsigned L = U.GetSeedLength(i);
    fputc('>', f);
    fputs(U.GetSeedLabel(i), f);
    fputc('\n', f);
    for (unsigned Pos = 0; Pos < L; Pos += FASTA_LINE_LENGTH) {
      // The last line of a seed may be short. A seed of length 0 gets its header line only.
      const unsigned n = (L - Pos < FASTA_LINE_LENGTH ? L - Pos : FASTA_LINE_LENGTH);
      fwrite(Seq + Pos, 1, n, f);
      fputc('\n', f);
    }
  }
}

// Clusters in cluster order, numbered from 0 without gaps; in each the seed,
// then its members in input order.
void ClusterOutputs::WriteClstr(const Ultra &U, const std::vector<unsigned> &ClusterSize,
                                unsigned LibSeeds) {
  FILE *f = m_Clstr;
  const unsigned ClusterCount = SIZE(ClusterSize);
  // Members grouped by cluster, input order kept: First[i] is where cluster
  // i's members start in ByCluster.
  std::vector<size_t> First(ClusterCount + 1, 0);
  for (const Member &M : m_Members) ++First[M.SeedIndex + 1];
  for (unsigned i = 0; i < ClusterCount; ++i) First[i + 1] += First[i];
  std::vector<unsigned> ByCluster(m_Members.size());
  {
    // Next starts at each cluster's offset and advances as members are placed, so input order is
    // kept. For members of seeds 2, 0, 2 with three clusters: First becomes [0,1,1,3] and
    // ByCluster [1,0,2].
    std::vector<size_t> Next(First.begin(), First.end() - 1);
    for (unsigned m = 0; m < SIZE(m_Members); ++m) ByCluster[Next[m_Members[m].SeedIndex]++] = m;
  }

  const bool Nucleo = IsNucleoAlphabet;
  unsigned ClusterNr = 0;
  for (unsigned i = 0; i < ClusterCount; ++i) {
    // A library seed without a buffered member is skipped here. ClusterNr counts only the clusters
    // written, so the numbers have no gaps.
    if (i < LibSeeds && First[i + 1] == First[i]) continue;
    fprintf(f, ">Cluster %u\n", ClusterNr++);
    const char *SeedLabel = U.GetSeedLabel(i);
    WriteClstrLine(f, 0, U.GetSeedLength(i), Nucleo, SeedLabel, ClstrLabelLength(SeedLabel));
    fputs(" *\n", f);
    unsigned Pos = 1;
    for (size_t k = First[i]; k < First[i + 1]; ++k) {
      const Member &M = m_Members[ByCluster[k]];
      const char *Label = m_MemberLabels.data() + M.LabelOffset;
      WriteClstrLine(f, Pos++, M.Length, Nucleo, Label, strlen(Label));
      // Nucleotide members show their strand, and any strand other than '-' prints as '+'. Protein
      // members show only the identity.
      if (Nucleo)
        fprintf(f, " at %c/%.2f%%\n", M.Strand == '-' ? '-' : '+', M.PctId);
      else
        fprintf(f, " at %.2f%%\n", M.PctId);
    }
  }
}

void ClusterOutputs::WriteSummary(const std::vector<unsigned> &ClusterSize,
                                  const ClusterRunCounts &Counts) {
  FILE *f = m_Summary;
  std::map<unsigned, unsigned> SizeCounts = CountSizes(ClusterSize, Counts.LibSeeds);
  unsigned Clusters = 0, LibClusters = 0, Largest = 0;
  for (unsigned i = 0; i < SIZE(ClusterSize); ++i) {
    // The same skip rule as CountSizes, so that "clusters" equals the sum of the cluster_sizes
    // counts.
    if (i < Counts.LibSeeds && ClusterSize[i] < 2) continue;
    ++Clusters;
    if (i < Counts.LibSeeds) ++LibClusters;
    if (ClusterSize[i] > Largest) Largest = ClusterSize[i];
  }
  // Testing count first avoids inserting a size-1 key through operator[].
  const unsigned Singletons = SizeCounts.count(1) ? SizeCounts[1] : 0;
  const unsigned Skipped = Counts.TooShort + Counts.TooLong;

  fputs("{\n", f);
  fputs("  \"id\": \"vexlin_cluster_summary\",\n", f);
  fputs("  \"section_name\": \"vexlin clustering\",\n", f);
  fputs(
      "  \"description\": \"Greedy clustering: sequences read, clusters formed, hits and sequences "
      "skipped by length.\",\n",
      f);
  fputs("  \"plot_type\": \"table\",\n", f);
  fputs(
      "  \"pconfig\": {\"id\": \"vexlin_cluster_summary_table\", \"title\": \"vexlin: "
      "clustering\", "
      "\"format\": \"{:,.0f}\"},\n",
      f);
  fputs("  \"headers\": {\n", f);
  fputs(
      "    \"sequences\": {\"title\": \"Sequences\", \"description\": \"Input sequences read\"},\n",
      f);
  fputs(
      "    \"clusters\": {\"title\": \"Clusters\", \"description\": \"Clusters with a new seed, "
      "and "
      "library sequences that gained members\"},\n",
      f);
  fputs(
      "    \"seeds\": {\"title\": \"Seeds\", \"description\": \"Input sequences that became "
      "seeds\"},\n",
      f);
  fputs(
      "    \"hits\": {\"title\": \"Hits\", \"description\": \"Input sequences that joined a "
      "cluster\"},\n",
      f);
  fputs(
      "    \"not_matched\": {\"title\": \"Not matched\", \"description\": \"Library-only queries "
      "without hit\"},\n",
      f);
  fputs(
      "    \"skipped\": {\"title\": \"Skipped\", \"description\": \"Sequences outside --minlen and "
      "--maxlen\"},\n",
      f);
  fputs(
      "    \"singletons\": {\"title\": \"Singletons\", \"description\": \"Clusters of one "
      "sequence\"},\n",
      f);
  fputs(
      "    \"largest_cluster\": {\"title\": \"Largest\", \"description\": \"Members of the largest "
      "cluster\"},\n",
      f);
  fputs(
      "    \"mean_identity\": {\"title\": \"Mean id\", \"description\": \"Mean identity of the "
      "hits "
      "to their seeds\", \"suffix\": \"%\", \"format\": \"{:,.2f}\", \"min\": 0, \"max\": 100}\n",
      f);
  fputs("  },\n", f);
  fputs("  \"data\": {\n    ", f);
  WriteJsonString(f, SampleName(m_S.InputName).c_str());
  fprintf(f,
          ": {\"sequences\": %u, \"clusters\": %u, \"seeds\": %u, \"hits\": %u, "
          "\"not_matched\": %u, \"skipped\": %u, \"singletons\": %u, \"largest_cluster\": %u",
          Counts.Seqs, Clusters, Counts.NewSeeds, Counts.Matched, Counts.NotMatched, Skipped,
          Singletons, Largest);
  // With no matched query the mean is 0 instead of a division by zero. SumFractId 2.9 over 3
  // matches prints 96.67.
  fprintf(f, ", \"mean_identity\": %.2f",
          Counts.Matched == 0 ? 0.0 : Counts.SumFractId * 100 / Counts.Matched);
  fputs("}\n  },\n", f);

  fprintf(f, "  \"library_clusters\": %u,\n", LibClusters);
  fprintf(f, "  \"skipped_too_short\": %u,\n", Counts.TooShort);
  fprintf(f, "  \"skipped_too_long\": %u,\n", Counts.TooLong);
  fputs("  \"cluster_sizes\": {", f);
  // The first entry gets no leading comma, which keeps the object valid JSON. The map yields sizes
  // in increasing order.
  bool First = true;
  for (const auto &SizeCount : SizeCounts) {
    fprintf(f, "%s\"%u\": %u", First ? "" : ", ", SizeCount.first, SizeCount.second);
    First = false;
  }
  fputs("},\n", f);
  fputs("  \"identity_histogram\": {", f);
  First = true;
  for (unsigned Bin = 0; Bin <= 100; ++Bin) {
    // The summary lists only bins that hold a hit. The histogram was sized in Open whenever the
    // summary file is open.
    if (m_IdHist[Bin] == 0) continue;
    fprintf(f, "%s\"%u\": %u", First ? "" : ", ", Bin, m_IdHist[Bin]);
    First = false;
  }
  fputs("}\n}\n", f);
}

// A bar per run, one segment per size bin that holds a cluster (in
// increasing size) with the number of clusters of those sizes.
void ClusterOutputs::WriteSizePlot(const std::vector<unsigned> &ClusterSize, unsigned LibSeeds) {
  FILE *f = m_SizePlot;
  fputs("{\n", f);
  fputs("  \"id\": \"vexlin_cluster_sizes\",\n", f);
  fputs("  \"section_name\": \"vexlin cluster sizes\",\n", f);
  fputs(
      "  \"description\": \"Number of clusters by size (sequences per cluster, seed "
      "included), in bins 1, 2, 3-5, 6-10, 11-20, 21-50, ...\",\n",
      f);
  fputs("  \"plot_type\": \"bargraph\",\n", f);
  fputs(
      "  \"pconfig\": {\"id\": \"vexlin_cluster_sizes_plot\", \"title\": \"vexlin: cluster "
      "sizes\", \"xlab\": \"Run\", \"ylab\": \"Clusters\", \"cpswitch_counts_label\": "
      "\"Clusters\"},\n",
      f);
  fputs("  \"data\": {\n    ", f);
  WriteJsonString(f, SampleName(m_S.InputName).c_str());
  fputs(": {", f);
  // Bins by their upper bound, with their lower bound and count.
  std::map<unsigned, std::pair<unsigned, unsigned>> Bins;
  for (const auto &SizeCount : CountSizes(ClusterSize, LibSeeds)) {
    unsigned Low = 0, High = 0;
    SizeBin(SizeCount.first, Low, High);
    auto &Bin = Bins[High];
    Bin.first = Low;
    Bin.second += SizeCount.second;
  }
  bool First = true;
  for (const auto &Bin : Bins) {
    const unsigned Low = Bin.second.first, High = Bin.first;
    // The one-value bins 1 and 2 print as a single number; the others print as "Low-High".
    if (Low == High)
      fprintf(f, "%s\"%u\": %u", First ? "" : ", ", High, Bin.second.second);
    else
      fprintf(f, "%s\"%u-%u\": %u", First ? "" : ", ", Low, High, Bin.second.second);
    First = false;
  }
  fputs("}\n  }\n}\n", f);
}

// Hits per whole-percent identity, every bin from the lowest one with a hit
// up to 100, so that the line falls to zero where no hit lies.
void ClusterOutputs::WriteIdPlot() {
  FILE *f = m_IdPlot;
  fputs("{\n", f);
  fputs("  \"id\": \"vexlin_identity\",\n", f);
  fputs("  \"section_name\": \"vexlin hit identities\",\n", f);
  fputs(
      "  \"description\": \"Hits by identity to their seed, in whole percent (97 stands for "
      "97.00 to 97.99%).\",\n",
      f);
  fputs("  \"plot_type\": \"linegraph\",\n", f);
  fputs(
      "  \"pconfig\": {\"id\": \"vexlin_identity_plot\", \"title\": \"vexlin: hit "
      "identities\", \"xlab\": \"Identity to seed (%)\", \"ylab\": \"Hits\", \"xmax\": 100, "
      "\"ymin\": 0, \"xDecimals\": false, \"yDecimals\": false},\n",
      f);
  fputs("  \"data\": {\n    ", f);
  WriteJsonString(f, SampleName(m_S.InputName).c_str());
  fputs(": {", f);
  // Lowest is the first bin with a hit. With no hit at all it reaches 101 and the loop writes an
  // empty object. Hits only at 97 and 100 print bins 97 to 100, with 98 and 99 at zero.
  unsigned Lowest = 0;
  while (Lowest <= 100 && m_IdHist[Lowest] == 0) ++Lowest;
  for (unsigned Bin = Lowest; Bin <= 100; ++Bin)
    fprintf(f, "%s\"%u\": %u", Bin == Lowest ? "" : ", ", Bin, m_IdHist[Bin]);
  fputs("}\n  }\n}\n", f);
}
