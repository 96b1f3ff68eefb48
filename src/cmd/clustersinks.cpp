/*
 * Turns the clustering engine's events into result files, one sink class per output.
 * ClusterWriters::Open creates the sinks whose file names are set and registers them with the
 * engine. The sinks keep a reference to the Clusterer and read its store, scoring, sizes and
 * counts when an event arrives, so the Clusterer must outlive them. Each sink writes the end of
 * its output in OnEnd.
 */
#include "cmd/clustersinks.h"

#include "align/karlin.h"
#include "frame/outfiles.h"
#include "records/tabular.h"
#include "records/vxfile.h"

namespace {

// The record file: a library seed's L line before its first hit, the H and
// R lines, S and N lines, and at the end one C or D line per cluster.
class VXSink : public ClusterSink {
 public:
  VXSink(const Clusterer &C, const ClusterResultSettings &S) : m_C(C) {
    m_VX.Create(S.VX, S.HitFractId, S.CmdLine);
  }

  void OnHit(const SearchHit &Hit) override {
    const unsigned Seed = Hit.SeedIndex;
    if (Seed < m_C.GetLibSeedCount()) {
      // The library is complete before the first query's hits.
      m_LibSeedWritten.resize(m_C.GetLibSeedCount(), false);
      if (!m_LibSeedWritten[Seed]) {
        const Ultra &U = m_C.GetStore();
        m_VX.WriteLibSeed(Seed, U.GetSeedLength(Seed), U.GetSeedLabel(Seed));
        m_LibSeedWritten[Seed] = true;
      }
    }
    m_VX.WriteHit(Hit);
  }
  void OnNewSeed(unsigned SeedIndex, const char *Label, unsigned L) override {
    m_VX.WriteNewSeed(SeedIndex, L, Label);
  }
  void OnNoHit(const char *Label, unsigned L) override { m_VX.WriteNoHit(L, Label); }

  void OnEnd() override {
    const Ultra &U = m_C.GetStore();
    const std::vector<unsigned> &Sizes = m_C.GetClusterSizes();
    const std::vector<float> &TotalFractIds = m_C.GetTotalFractIds();
    const unsigned LibSeeds = m_C.GetLibSeedCount();
    for (unsigned Cluster = 0; Cluster < SIZE(Sizes); ++Cluster) {
      const unsigned Size = Sizes[Cluster];
      const char *Label = U.GetSeedLabel(Cluster);
      // The seed has no identity of its own, so the sum covers Size - 1 members: size 3 with total
      // 1.9 gives 0.95, and singletons show 0.
      const float AvgFractId = Size >= 2 ? TotalFractIds[Cluster] / float(Size - 1) : 0.0f;
      // Cluster indexes are seed indexes, and the library seeds come first.
      if (Cluster < LibSeeds)
        m_VX.WriteLibCluster(Cluster, Size, Label, AvgFractId);
      else
        m_VX.WriteNewCluster(Cluster, Size, Label, AvgFractId);
    }
    m_VX.Close();
  }

 private:
  const Clusterer &m_C;
  VXFile m_VX;
  std::vector<bool> m_LibSeedWritten;
};

// A report with one entry per hit, written by Write, in a file of its own.
class HitReportSink : public ClusterSink {
 public:
  explicit HitReportSink(const std::string &FileName) : m_FileName(FileName) {
    m_f = CreateOutputFile(FileName);
  }
  void OnEnd() override {
    FILE *f = m_f;
    // m_f is cleared before closing so the sink never holds a closed file.
    m_f = nullptr;
    CloseOutputFile(f, m_FileName);
  }

 protected:
  FILE *m_f = nullptr;

 private:
  std::string m_FileName;
};

class BlastSink : public HitReportSink {
 public:
  BlastSink(const Clusterer &C, const ClusterResultSettings &S)
      : HitReportSink(S.BlastOut), m_C(C), m_Settings(S.Blast) {
    // The header is written at creation, before any hit.
    WriteBlastHeader(m_f, S.CmdLine);
  }
  void OnHit(const SearchHit &Hit) override {
    WriteBlastHit(m_f, Hit, m_C.GetAlnParams(), m_Settings);
  }

 private:
  const Clusterer &m_C;
  BlastSettings m_Settings;
};

class PairsSink : public HitReportSink {
 public:
  explicit PairsSink(const ClusterResultSettings &S) : HitReportSink(S.FastaPairs) {}
  void OnHit(const SearchHit &Hit) override { WriteFastaPair(m_f, Hit); }
};

// The tabular hits, scored by the statistics of the run's scoring (which
// the log shows).
class TabularSink : public HitReportSink {
 public:
  TabularSink(const Clusterer &C, const ClusterResultSettings &S)
      : HitReportSink(S.Tabular), m_C(C) {}
  // The statistics are computed here, not in the constructor: RunClustering opens the writers
  // before C.Init gives the engine its scoring.
  void OnStart() override {
    m_Karlin = KarlinForScoring(m_C.GetAlnParams(), IsNucleoAlphabet);
    Log("\n");
    Log("Bit scores and e-values (ungapped statistics of the substitution scores):\n");
    Log("%10.4g  Lambda\n", m_Karlin.Lambda);
    Log("%10.4g  K\n", m_Karlin.K);
    Log("%10.4g  H\n", m_Karlin.H);
  }
  void OnHit(const SearchHit &Hit) override {
    WriteTabularHit(m_f, Hit, m_C.GetAlnParams(), m_Karlin);
  }

 private:
  const Clusterer &m_C;
  KarlinParams m_Karlin;
};

// --reps, --clusters, --clstr, --summary, --table, --biom.
class OutputsSink : public ClusterSink {
 public:
  OutputsSink(const Clusterer &C, const ClusterOutputSettings &S) : m_C(C) { m_Out.Open(S); }
  void OnQuery(const char *Label, unsigned) override { m_Out.OnQuery(Label); }
  void OnNewSeed(unsigned SeedIndex, const char *Label, unsigned L) override {
    m_Out.OnNewSeed(SeedIndex, Label, L);
  }
  void OnMember(const char *Label, unsigned L, const SearchHit &Best) override {
    // A member counts as a library match when its seed index is below the library seed count.
    m_Out.OnMember(m_C.GetStore(), Best.SeedIndex, Best.SeedIndex < m_C.GetLibSeedCount(), Label, L,
                   Best.FractId, Best.Strand);
  }
  void OnEnd() override { m_Out.Close(m_C.GetStore(), m_C.GetClusterSizes(), m_C.GetCounts()); }

 private:
  const Clusterer &m_C;
  ClusterOutputs m_Out;
};

}  // namespace

void ClusterWriters::Open(const ClusterResultSettings &S, Clusterer &C) {
  if (!S.VX.empty()) m_Sinks.emplace_back(new VXSink(C, S));
  if (!S.BlastOut.empty()) m_Sinks.emplace_back(new BlastSink(C, S));
  if (!S.FastaPairs.empty()) m_Sinks.emplace_back(new PairsSink(S));
  if (!S.Tabular.empty()) m_Sinks.emplace_back(new TabularSink(C, S));
  if (S.Outputs.AnyRequested()) m_Sinks.emplace_back(new OutputsSink(C, S.Outputs));
  // C keeps only raw pointers and m_Sinks owns the sinks, so ClusterWriters must outlive every
  // event sent to them.
  for (const std::unique_ptr<ClusterSink> &Sink : m_Sinks) C.AddSink(Sink.get());
}
