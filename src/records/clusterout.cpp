/*
 * Collects the events of a clustering run and writes the report files from them. Open creates only
 * the outputs whose names are set. For each query, OnQuery must come first, because it sets
 * m_QuerySize and m_QuerySample, which OnNewSeed and OnMember then use. Those two write the
 * representative/member pairs at once and build up summed sizes, per-sample counts, member records
 * and the identity histogram. Close writes the remaining files from this state. Seed indexes below
 * LibSeeds are library sequences, and one whose cluster size is below 2 gained no member and is
 * left out of most reports.
 */
#include "records/clusterout.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <map>

#include "frame/outfiles.h"
#include "search/ultra.h"
#include "seqs/abundance.h"

namespace {

// WriteReps wraps sequences at this length. A 200-letter seed is written as lines of 80, 80 and
// 40.
const unsigned FASTA_LINE_LENGTH = 80;

// One line of the clusters file, tab separated, without the size column.
void WriteLabelPair(FILE *f, const char *Rep, const char *Member) {
  fputs(Rep, f);
  fputc('\t', f);
  fputs(Member, f);
  fputc('\n', f);
}

// The --abundance form: a third column with the member's size.
void WriteLabelPairSize(FILE *f, const char *Rep, const char *Member, uint64 Size) {
  fputs(Rep, f);
  fputc('\t', f);
  fputs(Member, f);
  fprintf(f, "\t%llu\n", (unsigned long long)Size);
}

// The label as the listing shows it: up to its first white space.
size_t ClstrLabelLength(const char *Label) {
  // A label with no white space is counted whole. For "abc def", the length is 3.
  size_t n = 0;
  while (Label[n] != 0 && !isspace((unsigned char)Label[n])) ++n;
  return n;
}

void WriteClstrLine(FILE *f, unsigned Pos, unsigned L, bool Nucleo, const char *Label,
                    size_t LabelLength) {
  // Writes position, tab, length with unit, ">", the label and "...", with no line end; the caller
  // adds " *" or the identity. ReadClstr splits fields at runs of white space, so the tab reads
  // like the padded form.
  fprintf(f, "%u\t%u%s, >", Pos, L, Nucleo ? "nt" : "aa");
  fwrite(Label, 1, LabelLength, f);
  fputs("...", f);
}

// Whole-percent bin of an identity: 97.0 to 97.99...% is bin 97, identical
// is 100. The small margin keeps 0.97 (stored as 0.96999...) in bin 97.
unsigned IdBin(double FractId) {
  // Example: 0.97 gives about 96.99999 + 1e-9 = 97.000..., which is bin 97. Zero, negative values
  // and NaN fail Pct > 0 and fall in bin 0. Values of 100% or above go to bin 100, so the index
  // stays within the 101 bins that Open allocates.
  double Pct = FractId * 100.0 + 1e-9;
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
  // Example: "runs/a.fa" gives "a.fa". A name ending in '/' is kept whole. The extension is kept.
  size_t Slash = Name.find_last_of('/');
  if (Slash != std::string::npos && Slash + 1 < Name.size()) Name = Name.substr(Slash + 1);
  return Name;
}

// Number of clusters of each size; library sequences without members are no
// clusters.
std::map<unsigned, unsigned> CountSizes(const std::vector<unsigned> &ClusterSize,
                                        unsigned LibSeeds) {
  // The map keeps sizes in ascending order, which the summary and size plot rely on for their
  // output order.
  std::map<unsigned, unsigned> SizeCounts;
  for (unsigned i = 0; i < SIZE(ClusterSize); ++i) {
    // A library seed counts itself in its size, so a size below 2 means no query joined it.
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
  // Walks the bounds 1, 2, 5, 10, 20, 50, ... until one reaches Size. Example: Size 7 passes 1, 2
  // and 5 (Below becomes 5) and stops at 10, giving Low 6 and High 10. The bounds are 64-bit, so
  // any unsigned Size ends the loop; High is capped at UINT_MAX.
  unsigned long long Below = 0;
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
  // The histogram is allocated only when the summary or the plots are wanted. OnMember counts
  // identities only when it is non-empty.
  m_S = S;
  if (!S.Reps.empty()) m_Reps = CreateOutputFile(S.Reps);
  if (!S.Clusters.empty()) {
    m_Clusters = CreateOutputFile(S.Clusters);
    if (S.ClustersHeader)
      fputs(S.Abundance ? "representative\tmember\tsize\n" : "representative\tmember\n",
            m_Clusters);
  }
  if (!S.Clstr.empty()) m_Clstr = CreateOutputFile(S.Clstr);
  if (!S.Summary.empty()) {
    m_Summary = CreateOutputFile(S.Summary);
    m_IdHist.assign(101, 0);
  }
  if (!S.SummaryPlots.empty()) {
    // Both plot files share one prefix and differ by their suffixes; Close rebuilds the same names
    // to close them.
    m_SizePlot = CreateOutputFile(S.SummaryPlots + SUMMARY_PLOT_SIZES_SUFFIX);
    m_IdPlot = CreateOutputFile(S.SummaryPlots + SUMMARY_PLOT_IDENTITY_SUFFIX);
    m_IdHist.assign(101, 0);
  }
  if (!S.Sample.empty()) CheckSampleName(S.Sample, "--sample");
  if (!S.Table.empty()) m_Table = CreateOutputFile(S.Table);
  if (!S.Biom.empty()) m_Biom = CreateOutputFile(S.Biom);
}

unsigned ClusterOutputs::SampleIndex(const std::string &Name) {
  // Linear search that appends unseen names. An index is the order of first appearance; table
  // columns are sorted by name later, in SampleColumns.
  for (unsigned i = 0; i < SIZE(m_Samples); ++i)
    if (m_Samples[i] == Name) return i;
  m_Samples.push_back(Name);
  return SIZE(m_Samples) - 1;
}

void ClusterOutputs::OnQuery(const char *Label) {
  // With neither abundance nor sample counting, no size is read, and m_QuerySize is not used by
  // the other events.
  if (!m_S.Abundance && !m_S.CountsSamples()) return;
  m_QuerySize = GetAbundance(Label);
  if (!m_S.CountsSamples()) return;
  m_Counted = AddSizes(m_Counted, m_QuerySize, Label);
  std::string &Name = m_SampleName;
  // The label's own sample field wins over --sample. A query with neither is fatal.
  if (!GetSample(Label, Name)) {
    if (m_S.Sample.empty())
      Die("Query without a ;sample= label field and no --sample: %s", Label);
    Name = m_S.Sample;
  }
  // Most labels name the sample of the label before.
  if (m_QuerySample >= m_Samples.size() || m_Samples[m_QuerySample] != Name)
    m_QuerySample = SampleIndex(Name);
}

void ClusterOutputs::OnNewSeed(unsigned SeedIndex, const char *Label, unsigned) {
  // A new seed's summed size starts at its own query size; it is assigned, not added. Slots added
  // by resize start at 0.
  if (m_S.Abundance) {
    if (SeedIndex >= m_SeedSizes.size()) m_SeedSizes.resize(SeedIndex + 1, 0);
    m_SeedSizes[SeedIndex] = m_QuerySize;
  }
  if (m_Clusters != nullptr) {
    if (m_S.Abundance)
      WriteLabelPairSize(m_Clusters, Label, Label, m_QuerySize);
    else
      WriteLabelPair(m_Clusters, Label, Label);
  }
}

void ClusterOutputs::OnMember(const Ultra &U, unsigned SeedIndex, bool IsLibSeed, const char *Label,
                              unsigned L, double FractId, char Strand) {
  // The member's size is added to the summed size of its seed.
  if (m_S.Abundance) {
    if (SeedIndex >= m_SeedSizes.size()) m_SeedSizes.resize(SeedIndex + 1, 0);
    m_SeedSizes[SeedIndex] = AddSizes(m_SeedSizes[SeedIndex], m_QuerySize, Label);
  }
  // Sample counts are kept only for hits to library seeds. m_Matched sums those sizes, and the
  // summary reports m_Counted minus m_Matched as unmatched.
  if (m_S.CountsSamples() && IsLibSeed) {
    if (SeedIndex >= m_Counts.size()) m_Counts.resize(SeedIndex + 1);
    std::vector<uint64> &Row = m_Counts[SeedIndex];
    if (m_QuerySample >= Row.size()) Row.resize(m_QuerySample + 1, 0);
    Row[m_QuerySample] = AddSizes(Row[m_QuerySample], m_QuerySize, Label);
    m_Matched += m_QuerySize;
  }
  if (m_Clusters != nullptr) {
    const char *RepLabel = U.GetSeedLabel(SeedIndex);
    if (IsLibSeed) {
      // A library seed's own line is written once, just before its first member, so a library seed
      // without members never appears in this file.
      if (SeedIndex >= m_LibRepListed.size()) m_LibRepListed.resize(SeedIndex + 1, false);
      if (!m_LibRepListed[SeedIndex]) {
        // A library sequence is no input sequence: it weighs nothing.
        if (m_S.Abundance)
          WriteLabelPairSize(m_Clusters, RepLabel, RepLabel, 0);
        else
          WriteLabelPair(m_Clusters, RepLabel, RepLabel);
        m_LibRepListed[SeedIndex] = true;
      }
    }
    if (m_S.Abundance)
      WriteLabelPairSize(m_Clusters, RepLabel, Label, m_QuerySize);
    else
      WriteLabelPair(m_Clusters, RepLabel, Label);
  }
  if (m_Clstr != nullptr) {
    // Labels are cut at their first white space and packed into one character buffer, each ending
    // in a NUL. A member keeps an offset, not a pointer, because growing the buffer can move it.
    const size_t n = ClstrLabelLength(Label);
    m_Members.push_back(
        Member{SeedIndex, L, float(FractId * 100.0), Strand, m_MemberLabels.size()});
    m_MemberLabels.insert(m_MemberLabels.end(), Label, Label + n);
    m_MemberLabels.push_back(0);
  }
  // Counts into the identity histogram only when Open allocated it.
  if (!m_IdHist.empty()) ++m_IdHist[IdBin(FractId)];
}

void ClusterOutputs::Close(const Ultra &U, const std::vector<unsigned> &ClusterSize,
                           const ClusterRunCounts &Counts) {
  // Each file is written and closed, then its pointer is cleared. A second Close therefore skips
  // it. Reps are written here because summed sizes are complete only after the last member.
  if (m_Reps != nullptr) {
    WriteReps(U, ClusterSize, Counts.LibSeeds);
    CloseOutputFile(m_Reps, m_S.Reps);
    m_Reps = nullptr;
  }
  if (m_Clusters != nullptr) {
    CloseOutputFile(m_Clusters, m_S.Clusters);
    m_Clusters = nullptr;
  }
  if (m_Table != nullptr) {
    WriteTable(U, Counts.LibSeeds);
    CloseOutputFile(m_Table, m_S.Table);
    m_Table = nullptr;
  }
  if (m_Biom != nullptr) {
    WriteBiom(U, Counts.LibSeeds);
    CloseOutputFile(m_Biom, m_S.Biom);
    m_Biom = nullptr;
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
    // With abundance, the label gets the summed size through SetSize. A seed index past
    // m_SeedSizes gets size 0.
    if (m_S.Abundance)
      fputs(SetSize(U.GetSeedLabel(i), i < m_SeedSizes.size() ? m_SeedSizes[i] : 0).c_str(), f);
    else
      fputs(U.GetSeedLabel(i), f);
    fputc('\n', f);
    for (unsigned Pos = 0; Pos < L; Pos += FASTA_LINE_LENGTH) {
      // n is the smaller of the remaining letters and 80. A seed of length 0 gets its header line
      // only.
      const unsigned n = (L - Pos < FASTA_LINE_LENGTH ? L - Pos : FASTA_LINE_LENGTH);
      fwrite(Seq + Pos, 1, n, f);
      fputc('\n', f);
    }
  }
}

namespace {

// The sample columns: indexes into Samples ordered by name (byte order).
std::vector<unsigned> SampleColumns(const std::vector<std::string> &Samples) {
  // Example: samples {"b", "a"} give Cols {1, 0}. Names are distinct because SampleIndex never
  // adds a duplicate, so sort order is fully determined.
  std::vector<unsigned> Cols(Samples.size());
  for (unsigned i = 0; i < SIZE(Cols); ++i) Cols[i] = i;
  std::sort(Cols.begin(), Cols.end(),
            [&Samples](unsigned a, unsigned b) { return Samples[a] < Samples[b]; });
  return Cols;
}

uint64 CountAt(const std::vector<std::vector<uint64>> &Counts, unsigned Seed, unsigned Sample) {
  // Rows and columns are grown only when a count arrives, so any cell outside them is 0.
  if (Seed >= Counts.size() || Sample >= Counts[Seed].size()) return 0;
  return Counts[Seed][Sample];
}

// A label in a table cell: a tab or a line break would break the table.
void WriteTableLabel(FILE *f, const char *Label) {
  // Tabs and line breaks become spaces.
  for (const char *p = Label; *p != 0; ++p) fputc(*p == '\t' || *p == '\n' ? ' ' : *p, f);
}

}  // namespace

void ClusterOutputs::WriteTable(const Ultra &U, unsigned LibSeeds) {
  FILE *f = m_Table;
  const std::vector<unsigned> Cols = SampleColumns(m_Samples);
  fputs("representative", f);
  for (unsigned c : Cols) {
    fputc('\t', f);
    fputs(m_Samples[c].c_str(), f);
  }
  fputc('\n', f);
  // Unlike WriteReps, every library seed gets a row, even one with no counts (all zeros).
  for (unsigned i = 0; i < LibSeeds; ++i) {
    WriteTableLabel(f, U.GetSeedLabel(i));
    for (unsigned c : Cols) fprintf(f, "\t%llu", (unsigned long long)CountAt(m_Counts, i, c));
    fputc('\n', f);
  }
}

// BIOM 1.0: a sparse matrix of integers, rows the library sequences,
// columns the samples. Its date is SOURCE_DATE_EPOCH when set (the same
// bytes on every run), else the time of writing.
void ClusterOutputs::WriteBiom(const Ultra &U, unsigned LibSeeds) {
  FILE *f = m_Biom;
  const std::vector<unsigned> Cols = SampleColumns(m_Samples);
  time_t Now = time(nullptr);
  const char *Epoch = getenv("SOURCE_DATE_EPOCH");
  // When SOURCE_DATE_EPOCH is set and non-empty, its value replaces the current time; the date is
  // then formatted in UTC by gmtime_r.
  if (Epoch != nullptr && *Epoch != 0) Now = time_t(strtoll(Epoch, nullptr, 10));
  struct tm Tm;
  gmtime_r(&Now, &Tm);
  char Date[32];
  strftime(Date, sizeof(Date), "%Y-%m-%dT%H:%M:%S", &Tm);

  fputs("{\n", f);
  fputs("  \"id\": null,\n", f);
  fputs("  \"format\": \"Biological Observation Matrix 1.0.0\",\n", f);
  fputs("  \"format_url\": \"http://biom-format.org\",\n", f);
  fputs("  \"type\": \"OTU table\",\n", f);
  fputs("  \"generated_by\": ", f);
  WriteJsonString(f, GetVersionLine());
  fputs(",\n", f);
  fprintf(f, "  \"date\": \"%s\",\n", Date);
  fputs("  \"rows\": [", f);
  for (unsigned i = 0; i < LibSeeds; ++i) {
    fputs(i == 0 ? "\n    {\"id\": " : ",\n    {\"id\": ", f);
    WriteJsonString(f, U.GetSeedLabel(i));
    fputs(", \"metadata\": null}", f);
  }
  // With no rows, the list closes on the same line as "[]".
  fputs(LibSeeds == 0 ? "],\n" : "\n  ],\n", f);
  fputs("  \"columns\": [", f);
  for (unsigned k = 0; k < SIZE(Cols); ++k) {
    fputs(k == 0 ? "\n    {\"id\": " : ",\n    {\"id\": ", f);
    WriteJsonString(f, m_Samples[Cols[k]].c_str());
    fputs(", \"metadata\": null}", f);
  }
  fputs(Cols.empty() ? "],\n" : "\n  ],\n", f);
  fputs("  \"matrix_type\": \"sparse\",\n", f);
  fputs("  \"matrix_element_type\": \"int\",\n", f);
  fprintf(f, "  \"shape\": [%u, %u],\n", LibSeeds, SIZE(Cols));
  fputs("  \"data\": [", f);
  bool First = true;
  for (unsigned i = 0; i < LibSeeds; ++i)
    for (unsigned k = 0; k < SIZE(Cols); ++k) {
      const uint64 n = CountAt(m_Counts, i, Cols[k]);
      if (n == 0) continue;
      // Entries are [row, column, count]. The column is the position in name order, not the sample
      // index. Zero cells are left out. Example: count 5 for seed 2 in the first sorted sample
      // gives [2, 0, 5].
      fprintf(f, "%s[%u, %u, %llu]", First ? "\n    " : ",\n    ", i, k, (unsigned long long)n);
      First = false;
    }
  fputs(First ? "]\n}\n" : "\n  ]\n}\n", f);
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
  // A counting sort. Example: members with seeds 2, 0, 2 and three clusters give counts [0,1,0,2],
  // then prefix sums [0,1,1,3]. Cluster 0 then holds member 1, cluster 1 holds none, and cluster 2
  // holds members 0 and 2. Every SeedIndex must be below ClusterCount.
  for (const Member &M : m_Members) ++First[M.SeedIndex + 1];
  for (unsigned i = 0; i < ClusterCount; ++i) First[i + 1] += First[i];
  std::vector<unsigned> ByCluster(m_Members.size());
  {
    std::vector<size_t> Next(First.begin(), First.end() - 1);
    for (unsigned m = 0; m < SIZE(m_Members); ++m) ByCluster[Next[m_Members[m].SeedIndex]++] = m;
  }

  const bool Nucleo = U.Settings().Nucleo;
  unsigned ClusterNr = 0;
  for (unsigned i = 0; i < ClusterCount; ++i) {
    // A library seed without recorded members is skipped. ClusterNr still advances by one per
    // written cluster, so the numbering has no gaps.
    if (i < LibSeeds && First[i + 1] == First[i]) continue;
    fprintf(f, ">Cluster %u\n", ClusterNr++);
    const char *SeedLabel = U.GetSeedLabel(i);
    // The seed line is always position 0. Its label is cut at white space here, as member labels
    // were when they were stored.
    WriteClstrLine(f, 0, U.GetSeedLength(i), Nucleo, SeedLabel, ClstrLabelLength(SeedLabel));
    fputs(" *\n", f);
    unsigned Pos = 1;
    for (size_t k = First[i]; k < First[i + 1]; ++k) {
      const Member &M = m_Members[ByCluster[k]];
      const char *Label = m_MemberLabels.data() + M.LabelOffset;
      WriteClstrLine(f, Pos++, M.Length, Nucleo, Label, strlen(Label));
      // For nucleotides, any strand other than '-' is shown as '+'. Identities carry two decimals.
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
  // Clusters, LibClusters and Largest skip memberless library seeds, as CountSizes does. Largest
  // is a member count, not a summed size.
  std::map<unsigned, unsigned> SizeCounts = CountSizes(ClusterSize, Counts.LibSeeds);
  unsigned Clusters = 0, LibClusters = 0, Largest = 0;
  for (unsigned i = 0; i < SIZE(ClusterSize); ++i) {
    if (i < Counts.LibSeeds && ClusterSize[i] < 2) continue;
    ++Clusters;
    if (i < Counts.LibSeeds) ++LibClusters;
    if (ClusterSize[i] > Largest) Largest = ClusterSize[i];
  }
  // 0 when no cluster has size 1.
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
  // The single data entry is keyed by the input file name without its directory.
  WriteJsonString(f, SampleName(m_S.InputName).c_str());
  fprintf(f,
          ": {\"sequences\": %u, \"clusters\": %u, \"seeds\": %u, \"hits\": %u, "
          "\"not_matched\": %u, \"skipped\": %u, \"singletons\": %u, \"largest_cluster\": %u",
          Counts.Seqs, Clusters, Counts.NewSeeds, Counts.Matched, Counts.NotMatched, Skipped,
          Singletons, Largest);
  // Example: two hits with SumFractId 1.94 give 97.00. With no hits, the mean is 0.
  fprintf(f, ", \"mean_identity\": %.2f",
          Counts.Matched == 0 ? 0.0 : Counts.SumFractId * 100 / Counts.Matched);
  fputs("}\n  },\n", f);

  fprintf(f, "  \"library_clusters\": %u,\n", LibClusters);
  fprintf(f, "  \"skipped_too_short\": %u,\n", Counts.TooShort);
  fprintf(f, "  \"skipped_too_long\": %u,\n", Counts.TooLong);
  fputs("  \"cluster_sizes\": {", f);
  bool First = true;
  for (const auto &SizeCount : SizeCounts) {
    fprintf(f, "%s\"%u\": %u", First ? "" : ", ", SizeCount.first, SizeCount.second);
    First = false;
  }
  fputs("},\n", f);
  fputs("  \"identity_histogram\": {", f);
  First = true;
  // Only non-empty bins are listed, in ascending order.
  for (unsigned Bin = 0; Bin <= 100; ++Bin) {
    if (m_IdHist[Bin] == 0) continue;
    fprintf(f, "%s\"%u\": %u", First ? "" : ", ", Bin, m_IdHist[Bin]);
    First = false;
  }
  fputs("}", f);
  if (m_S.Abundance) {
    // Summed sizes of the clusters (library sequences without members are
    // no clusters), and how many clusters have each summed size.
    uint64 Clustered = 0, LargestSize = 0;
    std::map<uint64, unsigned> SizeSums;
    for (unsigned i = 0; i < SIZE(ClusterSize); ++i) {
      if (i < Counts.LibSeeds && ClusterSize[i] < 2) continue;
      // A seed index past m_SeedSizes counts as summed size 0.
      const uint64 n = i < m_SeedSizes.size() ? m_SeedSizes[i] : 0;
      Clustered += n;
      if (n > LargestSize) LargestSize = n;
      ++SizeSums[n];
    }
    fprintf(f, ",\n  \"abundance\": {\"clustered\": %llu, \"largest_cluster\": %llu, ",
            (unsigned long long)Clustered, (unsigned long long)LargestSize);
    fputs("\"cluster_sizes\": {", f);
    First = true;
    for (const auto &SizeCount : SizeSums) {
      fprintf(f, "%s\"%llu\": %u", First ? "" : ", ", (unsigned long long)SizeCount.first,
              SizeCount.second);
      First = false;
    }
    fputs("}}", f);
  }
  // Unmatched is the counted size minus the size that hit library seeds.
  if (m_S.CountsSamples())
    fprintf(f, ",\n  \"table\": {\"counted\": %llu, \"matched\": %llu, \"unmatched\": %llu}",
            (unsigned long long)m_Counted, (unsigned long long)m_Matched,
            (unsigned long long)(m_Counted - m_Matched));
  fputs("\n}\n", f);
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
  // Sizes from CountSizes are merged by their bin's upper bound. Example: sizes 1 (10 clusters), 3
  // (4) and 4 (2) give "1": 10 and "3-5": 6. Bins 1 and 2 print a single number because Low equals
  // High.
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
  // When every bin is empty, Lowest reaches 101 and an empty object is written. The bound is
  // checked before the read, so m_IdHist[101] is never read.
  unsigned Lowest = 0;
  while (Lowest <= 100 && m_IdHist[Lowest] == 0) ++Lowest;
  for (unsigned Bin = Lowest; Bin <= 100; ++Bin)
    fprintf(f, "%s\"%u\": %u", Bin == Lowest ? "" : ", ", Bin, m_IdHist[Bin]);
  fputs("}\n  }\n}\n", f);
}
