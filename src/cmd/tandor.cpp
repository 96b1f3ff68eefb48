// The chimera search command (--tandor): reads the references (--lib, or the
// queries themselves de novo), searches every query for a pair of parents
// and writes the per-query log lines and the reports.
#include <string>
#include <vector>

#include "chimera/searchchime.h"
#include "chimera/tandor2.h"
#include "cmd/commands.h"
#include "cmd/settings.h"
#include "frame/outfiles.h"
#include "seqs/sfasta.h"

namespace {

// Progress position of a reader, within 1 .. 999998 of 1,000,000.
unsigned ReaderPos(const SFasta &SF) {
  double Pos = SF.GetPctDone() * 1000000.0 / 100.0;
  if (!(Pos >= 1)) return 1;
  if (Pos > 999998) return 999998;
  return unsigned(Pos);
}

FILE *CreateIfNamed(const std::string &FileName) {
  return FileName.empty() ? nullptr : CreateOutputFile(FileName);
}

}  // namespace

void CmdTandor() {
  opt_fastalign = false;
  opt_fastalign_chime = false;
  opt_id = 0.7;
  if (opt_lib.empty()) opt_self = true;

  if (opt_tandor.empty()) Die("Missing --tandor");
  // The chunk length is the query length over --chunks.
  if (opt_chunks == 0) Die("--chunks must be at least 1");

  FILE *fReport = CreateIfNamed(opt_report);
  g_fReportX = CreateIfNamed(opt_reportx);
  FILE *fSaveChunks = CreateIfNamed(opt_savechunks);
  g_fThreeWay = CreateIfNamed(opt_threeway);

  SFasta Queries;
  Queries.Open(opt_tandor);
  IsNucleoAlphabet = true;
  SetDerivedOptions();

  static ChimeSearch CS;
  CS.Init(AlnScoringFromOptions(), SearchSettingsFromOptions());
  CS.m_fSaveChunks = fSaveChunks;

  // The references: --lib, or the query file itself (de novo).
  {
    const std::string &RefFileName = opt_lib.empty() ? opt_tandor : opt_lib;
    SFasta Refs;
    Refs.Open(RefFileName);
    unsigned SeedCount = 0;
    ProgressStep(0, 1000000, "Reading %.32s, %u seeds", RefFileName.c_str(), SeedCount);
    for (;;) {
      const byte *Seq = Refs.GetNextSeq();
      if (Seq == nullptr) break;
      CS.m_Refs.AddSeed(Refs.GetLabel(), Seq, Refs.GetSeqLength());
      ++SeedCount;
      ProgressStep(ReaderPos(Refs), 1000000, "Reading lib, %u seeds", SeedCount);
    }
    ProgressStep(999999, 1000000, "Reading %.32s, %u seeds", RefFileName.c_str(), SeedCount);
    Refs.Close();
    ProgressStep(0, 1000000, "%s", "");
  }

  std::vector<ChimeraHit> Hits;
  unsigned Processed = 0, Found = 0, TooShort = 0, TooLong = 0;
  for (;;) {
    const byte *Q = Queries.GetNextSeq();
    if (Q == nullptr) break;
    ProgressStep(ReaderPos(Queries), 1000000, "Chimera search %s, %u found (%.1f%%)",
                 opt_tandor.c_str(), Found, GetPct(Found, Processed));
    const unsigned QL = Queries.GetSeqLength();
    if (QL < opt_minlen) {
      ++TooShort;
      continue;
    }
    if (opt_maxlen != 0 && QL > opt_maxlen) {
      ++TooLong;
      continue;
    }
    ++Processed;
    Hits.emplace_back();
    ChimeraHit &Hit = Hits.back();
    CS.SearchQuery(Queries.GetLabel(), Q, QL, Hit);
    Hit.QLabel = Queries.GetLabel();
    LogChimeHit(Hit);
    if (Hit.H >= opt_minh) ++Found;
  }
  ProgressStep(999999, 1000000, "Chimera search %s, %u found (%.1f%%)", opt_tandor.c_str(),
               Found, GetPct(Found, Processed));
  Queries.Close();
  ReportSkippedForLength(TooShort, TooLong);

  std::vector<unsigned> Order;
  SortChimeHits(Hits, Order);
  WriteChimeReport(fReport, Hits, Order);
  CS.m_Refs.Clear();

  CloseOutputFile(fReport, opt_report);
  CloseOutputFile(g_fReportX, opt_reportx);
  CloseOutputFile(fSaveChunks, opt_savechunks);
  CloseOutputFile(g_fThreeWay, opt_threeway);
  g_fReportX = nullptr;
  g_fThreeWay = nullptr;
  CS.m_fSaveChunks = nullptr;
}
