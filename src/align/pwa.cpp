/*
 * Aligns a query with each target globally by finding HSPs, aligning only the regions before,
 * between and after them, and writing all columns into one grow-only path buffer. When HSP search
 * is off or finds nothing, the whole pair is aligned instead. AlignAtLeast adds an upper bound on
 * identical columns and gives up on the pair as soon as that bound cannot reach the threshold. The
 * bound starts from HSP identities and region sizes, tightens by banded counts per region, and
 * tightens again as each region is aligned. With check settings on, AlignCheck aligns every pair a
 * second time without heuristics, and CountCheck adds the differences to AlnCheckStats, which
 * LogStats prints.
 */
#include "align/pwa.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "align/idbound.h"
#include "align/scorepath.h"

// Frees the buffer from AllocPath. Since free of null does nothing, an aligner that never aligned
// a pair is also fine.
PWA::~PWA() { free(m_Path); }

// Must come before the first alignment: AlignFast uses the HSP finder whenever AH.MinHSPLength is
// not 0, and Align reads m_Check on every call.
void PWA::Init(unsigned k, const AlnCheckSettings &Check, bool LogMemGrows) {
  m_HF.Init(k, LogMemGrows);
  m_Check = Check;
}

// Works field by field, so a new counter in AlnCheckStats must also be added here and in Minus, or
// it is lost when the statistics of several aligners are summed.
void AlnCheckStats::Add(const AlnCheckStats &s) {
  AlnCount += s.AlnCount;
  SameHitCount += s.SameHitCount;
  NoHSPCount += s.NoHSPCount;
  SameCount += s.SameCount;
  HSPIdRejectCount += s.HSPIdRejectCount;
  HSPIdRejectFPCount += s.HSPIdRejectFPCount;
  IdErrorCount += s.IdErrorCount;
  HitCount += s.HitCount;
  FPCount += s.FPCount;
  FNCount += s.FNCount;
  BadHSPCount += s.BadHSPCount;
  HSPIdRejectFNCount += s.HSPIdRejectFNCount;
  SlowTicks += s.SlowTicks;
  FastTicks += s.FastTicks;
}

// The differences are unsigned, so b must be an earlier snapshot of these same statistics, with
// each field no larger than it is now.
AlnCheckStats AlnCheckStats::Minus(const AlnCheckStats &b) const {
  AlnCheckStats d;
  d.AlnCount = AlnCount - b.AlnCount;
  d.SameHitCount = SameHitCount - b.SameHitCount;
  d.NoHSPCount = NoHSPCount - b.NoHSPCount;
  d.SameCount = SameCount - b.SameCount;
  d.HSPIdRejectCount = HSPIdRejectCount - b.HSPIdRejectCount;
  d.HSPIdRejectFPCount = HSPIdRejectFPCount - b.HSPIdRejectFPCount;
  d.IdErrorCount = IdErrorCount - b.IdErrorCount;
  d.HitCount = HitCount - b.HitCount;
  d.FPCount = FPCount - b.FPCount;
  d.FNCount = FNCount - b.FNCount;
  d.BadHSPCount = BadHSPCount - b.BadHSPCount;
  d.HSPIdRejectFNCount = HSPIdRejectFNCount - b.HSPIdRejectFNCount;
  d.SlowTicks = SlowTicks - b.SlowTicks;
  d.FastTicks = FastTicks - b.FastTicks;
  return d;
}

// Clearing m_QueryIndexed makes the next HSP search index this query's words. Every later target
// reuses that index until SetQuery is called again.
void PWA::SetQuery(const char *Label, const byte *Seq, unsigned L) {
  m_LabelA = Label;
  m_SeqA = Seq;
  m_LA = L;
  m_QueryIndexed = false;
}

// The target is not indexed here: AlignFast hands it to the HSP finder on every alignment.
void PWA::SetTarget(const char *Label, const byte *Seq, unsigned L) {
  m_LabelB = Label;
  m_SeqB = Seq;
  m_LB = L;
}

void PWA::AllocPath(unsigned Length) {
  // Needs room for Length columns plus the terminating zero. Example: Length 100 grows the buffer
  // to 132; Length 131 then fits (132 >= 132), and Length 132 needs 133 and grows it to 164.
  if (uint64(m_MaxPathLength) >= uint64(Length) + 1) return;
  const uint64 NewMax = uint64(Length) + 32;
  asserta(NewMax <= 0xffffffffu, "pwa", __LINE__);
  // The old contents are dropped, not copied. This is harmless because AlignFast calls this before
  // any column of the new path is written.
  free(m_Path);
  m_MaxPathLength = unsigned(NewMax);
  m_Path = (char *)mymalloc(m_MaxPathLength);
}

const char *PWA::Align(const AlnParams &AP, const AlnHeuristics &AH) {
  IncCounter(COUNTER_PWA_Align);
  // Without checking, the fast alignment is the whole job. AlignCheck also returns the fast path,
  // so checking changes the statistics but never the result.
  if (!m_Check.CheckFast) return AlignNCF(AP, AH);
  return AlignCheck(AP, AH);
}

// The whole pair by dynamic programming: banded when a radius is set. A pair
// with an empty side is one run of D or I.
const char *PWA::AlignWholePair(const AlnParams &AP, const AlnHeuristics &AH) {
  // With both sides nonempty, the path comes from ViterbiFast or ViterbiFastBand, not from m_Path.
  if (m_LA > 0 && m_LB > 0) {
    const SegPair SP = MakeWholeSegPair(m_LabelA, m_SeqA, m_LA, m_LabelB, m_SeqB, m_LB);
    if (AH.BandRadius != 0) return ViterbiFastBand(SP, AP, AH.BandRadius);
    return ViterbiFast(SP, AP);
  }
  // With one side empty, the global path is every letter of A as D, then every letter of B as I;
  // two empty sides give an empty string. m_Path has room because AlignFast reserved m_LA + m_LB
  // columns first.
  char *p = m_Path;
  memset(p, 'D', m_LA);
  memset(p + m_LA, 'I', m_LB);
  p[m_LA + m_LB] = 0;
  return m_Path;
}

const char *PWA::AlignNCF(const AlnParams &AP, const AlnHeuristics &AH) {
  return AlignFast(AP, AH, 0.0);
}

const char *PWA::AlignAtLeast(const AlnParams &AP, const AlnHeuristics &AH, double MinFractId) {
  // Align increments PWA_Align itself, so the counter goes up exactly once on either branch.
  if (m_Check.CheckFast || MinFractId <= 0.0) return Align(AP, AH);
  IncCounter(COUNTER_PWA_Align);
  return AlignFast(AP, AH, MinFractId);
}

// Whether Ids identical columns give an identity below MinFractId, computed
// as GetFractIdGivenPath computes it for a path over both whole sequences.
static bool IdBelow(uint64 Ids, unsigned Denom, double MinFractId) {
  // Callers pass Denom > 0, because AlignFast sets Bounded only when both lengths are positive.
  return double(Ids) / double(Denom) < MinFractId;
}

// The fewest identical columns that reach MinFractId over Denom, as IdBelow
// decides; Denom + 1 when no count does.
static uint64 MinIdsFor(unsigned Denom, double MinFractId) {
  // Starts from the truncated product, then steps to the smallest count that IdBelow does not
  // reject. Example: Denom 10, MinFractId 0.9 gives k 9; 8 is below (0.8) and 9 is not (0.9 < 0.9
  // is false), so 9 is returned.
  uint64 k = uint64(MinFractId * Denom);
  while (k > 0 && !IdBelow(k - 1, Denom, MinFractId)) --k;
  while (k <= Denom && IdBelow(k, Denom, MinFractId)) ++k;
  return k;
}

// The band of diagonals that the aligner of a region visits.
static void GetRegionBand(unsigned SA, unsigned SB, const AlnHeuristics &AH, unsigned &DiagLo,
                          unsigned &DiagHi) {
  // Without a radius, the aligner visits the whole SA x SB matrix, that is all SA + SB - 1
  // diagonals, numbered from 1.
  if (AH.BandRadius != 0)
    GetBandDiags(SA, SB, AH.BandRadius, DiagLo, DiagHi);
  else {
    DiagLo = 1;
    DiagHi = SA + SB - 1;
  }
}

bool PWA::WholePairBelow(const AlnParams &, const AlnHeuristics &AH, double MinFractId) const {
  // This is the denominator GetFractIdGivenPath gets for a path over both whole sequences: the
  // shorter length.
  const unsigned Denom = (m_LA < m_LB ? m_LA : m_LB);
  unsigned DiagLo, DiagHi;
  GetRegionBand(m_LA, m_LB, AH, DiagLo, DiagHi);
  const uint64 Need = MinIdsFor(Denom, MinFractId);
  const unsigned MaxIds =
      MaxIdsInBand(m_SeqA, m_LA, m_SeqB, m_LB, DiagLo, DiagHi, unsigned(Need > Denom ? Denom : Need));
  return IdBelow(MaxIds, Denom, MinFractId);
}

// The HSP columns count with the identities the finder counted (never fewer
// than their equal letters), each region with at most the letters of its
// shorter side, then with its banded common subsequence.
bool PWA::HSPPairBelow(const AlnHeuristics &AH, double MinFractId) {
  // Example: Denom 100, MinFractId 0.9 (Need 90), HSP identities 60, regions of shorter sides 20
  // and 15 give Bound 95. If region 0 then has RegionNeed 15 and a banded count of 12, Bound falls
  // to 87 and the pair is rejected.
  const unsigned Denom = (m_LA < m_LB ? m_LA : m_LB);
  uint64 Bound = 0;
  for (const HSP &h : m_HSPs) Bound += h.Ids;
  const unsigned n = unsigned(m_Regions.size());
  m_RegionMaxIds.resize(n);
  for (unsigned r = 0; r < n; ++r) {
    const SegPair &SP = m_Regions[r];
    m_RegionMaxIds[r] = (SP.SA < SP.SB ? SP.SA : SP.SB);
    Bound += m_RegionMaxIds[r];
  }
  // The cheapest test comes first, so no banded counting is done when region sizes alone already
  // rule the pair out.
  if (IdBelow(Bound, Denom, MinFractId)) return true;
  const uint64 Need = MinIdsFor(Denom, MinFractId);
  for (unsigned r = 0; r < n; ++r) {
    const SegPair &SP = m_Regions[r];
    // A region with an empty side already has bound 0 and has no letters to pair.
    if (SP.SA == 0 || SP.SB == 0) continue;
    unsigned DiagLo, DiagHi;
    GetRegionBand(SP.SA, SP.SB, AH, DiagLo, DiagHi);
    // What this region must contribute for the pair to reach the threshold.
    const uint64 Rest = Bound - m_RegionMaxIds[r];
    // This is zero when the HSPs and the other regions already reach Need.
    const uint64 RegionNeed = (Need > Rest ? Need - Rest : 0);
    const unsigned MaxIds =
        MaxIdsInBand(m_SeqA + SP.LoA, SP.SA, m_SeqB + SP.LoB, SP.SB, DiagLo, DiagHi,
                     unsigned(RegionNeed > SP.SA ? SP.SA : RegionNeed));
    Bound -= m_RegionMaxIds[r] - MaxIds;
    // The tighter value stays in m_RegionMaxIds because JoinHSPs starts its bound from these
    // entries.
    m_RegionMaxIds[r] = MaxIds;
    if (IdBelow(Bound, Denom, MinFractId)) return true;
  }
  // Reached only after every region has been given its banded value, which is the state JoinHSPs
  // relies on.
  return false;
}

const char *PWA::AlignFast(const AlnParams &AP, const AlnHeuristics &AH, double MinFractId) {
  StartTimer(TIMER_PWA_AlignNCF);
  // A global path has at most m_LA + m_LB columns (all gaps), so this one reservation covers every
  // branch below.
  AllocPath(m_LA + m_LB);
  // Every call below runs under a timer of its own.
  PauseTimer(TIMER_PWA_AlignNCF);
  // With an empty side there is no bound test, and the pair is aligned as a run of gaps.
  const bool Bounded = (MinFractId > 0.0 && m_LA > 0 && m_LB > 0);
  const char *Path = nullptr;
  // MinHSPLength 0 turns HSP search off.
  if (AH.MinHSPLength == 0) {
    if (!(Bounded && WholePairBelow(AP, AH, MinFractId))) Path = AlignWholePair(AP, AH);
  } else {
    if (!m_QueryIndexed) {
      m_HF.SetA(m_LabelA, m_SeqA, m_LA);
      m_QueryIndexed = true;
    }
    m_HF.SetB(m_LabelB, m_SeqB, m_LB);
    // Fills m_HSPs and returns their identity, which is tested against AH.FractId below.
    m_HSPId = m_HF.GetHSPs(AP, AH, m_HSPs);
    // With no HSPs, the pair falls back to whole-pair alignment, bounded as in the branch without
    // HSP search.
    if (m_HSPs.empty()) {
      if (!(Bounded && WholePairBelow(AP, AH, MinFractId))) Path = AlignWholePair(AP, AH);
    } else if (AH.FractId > 0 && m_HSPId < AH.FractId)
      Path = nullptr;
    else {
      // The regions before, between and after the HSPs.
      SegPair SP = MakeWholeSegPair(m_LabelA, m_SeqA, m_LA, m_LabelB, m_SeqB, m_LB);
      m_Regions.clear();
      unsigned EndA = 0;  // end of the previous HSP (one past its last column)
      unsigned EndB = 0;
      // The sizes below are unsigned differences and assume each HSP starts at or after the
      // previous one's end on both sequences. Example: LA 100, LB 90 with HSPs (LoA 10, LoB 5,
      // Length 20) and (50, 40, 30) give regions A[0,10)/B[0,5), A[30,50)/B[25,40), and after the
      // loop A[80,100)/B[70,90).
      for (const HSP &h : m_HSPs) {
        SP.LoA = EndA;
        SP.LoB = EndB;
        SP.SA = h.LoA - EndA;
        SP.SB = h.LoB - EndB;
        m_Regions.push_back(SP);
        EndA = h.LoA + h.Length;
        EndB = h.LoB + h.Length;
      }
      SP.LoA = EndA;
      SP.LoB = EndB;
      // The clamp means an HSP reaching a sequence end leaves an empty final region.
      SP.SA = (m_LA > EndA ? m_LA - EndA : 0);
      SP.SB = (m_LB > EndB ? m_LB - EndB : 0);
      m_Regions.push_back(SP);

      // When Bounded, HSPPairBelow must run before JoinHSPs, because it fills m_RegionMaxIds, from
      // which JoinHSPs starts its bound.
      if (!(Bounded && HSPPairBelow(AH, MinFractId))) Path = JoinHSPs(AP, AH, Bounded, MinFractId);
    }
  }
  // The timer was paused above. Restarting it lets EndTimer close it, so no timer is left running
  // when Align returns.
  StartTimer(TIMER_PWA_AlignNCF);
  EndTimer(TIMER_PWA_AlignNCF);
  return Path;
}

// The path of the HSPs and the aligned regions between them. When Bounded,
// each aligned region replaces its bound by its identical columns, and the
// pair is given up (null) as soon as the bound falls below MinFractId.
const char *PWA::JoinHSPs(const AlnParams &AP, const AlnHeuristics &AH, bool Bounded,
                          double MinFractId) {
  const unsigned Denom = (m_LA < m_LB ? m_LA : m_LB);
  uint64 Bound = 0;
  // Rebuilt from the HSPs and the per-region bounds that HSPPairBelow left, so it starts equal to
  // the bound that passed there.
  if (Bounded) {
    for (const HSP &h : m_HSPs) Bound += h.Ids;
    for (unsigned MaxIds : m_RegionMaxIds) Bound += MaxIds;
  }
  const unsigned HSPCount = unsigned(m_HSPs.size());
  unsigned Pos = 0;
  // m_Regions has one more entry than m_HSPs: region r comes before HSP r, and the last region
  // follows the last HSP.
  for (unsigned r = 0; r <= HSPCount; ++r) {
    const SegPair &SP = m_Regions[r];
    const unsigned Start = Pos;
    Pos = AlignSP(SP, AP, AH, Pos);
    if (Bounded && SP.SA > 0 && SP.SB > 0) {
      // A temporary terminator, so that CountIdsOnPath reads only this region's columns from
      // Start. The next region or HSP overwrites it.
      m_Path[Pos] = 0;
      const unsigned Ids = CountIdsOnPath(m_SeqA + SP.LoA, m_SeqB + SP.LoB, m_Path + Start);
      asserta(Ids <= m_RegionMaxIds[r], "pwa", __LINE__);
      // The region's estimate is replaced by its actual identical columns, so the bound only
      // tightens. Example: Bound 95 over Denom 100 at 0.9, where a region estimated at 20 aligns
      // with 12, drops to 87 and the pair is abandoned.
      Bound -= m_RegionMaxIds[r] - Ids;
      if (IdBelow(Bound, Denom, MinFractId)) return nullptr;
    }
    if (r == HSPCount) break;
    const HSP &h = m_HSPs[r];
    // HSP columns are all M: Length letters of each sequence, aligned without gaps.
    memset(m_Path + Pos, 'M', h.Length);
    Pos += h.Length;
  }
  m_Path[Pos] = 0;
  return m_Path;
}

unsigned PWA::AlignSP(const SegPair &SP, const AlnParams &AP, const AlnHeuristics &AH,
                      unsigned Pos) {
  StartTimer(TIMER_PWA_AlignSP);
  // If only one side has letters, they become a run of D (A) or I (B). If both sides are empty,
  // nothing is written and Pos comes back unchanged.
  if (SP.SA > 0 && SP.SB > 0) {
    // A region spanning both whole sequences keeps AP unchanged.
    const bool Whole = (SP.LoA == 0 && SP.LoB == 0 && SP.SA == SP.LA && SP.SB == SP.LB);
    AlnParams RegionAP;
    // Terminal gap scores apply only where the region touches a sequence end.
    if (!Whole) AlnParams::InitFromSegPair(RegionAP, AP, SP);
    const AlnParams &UseAP = (Whole ? AP : RegionAP);
    PauseTimer(TIMER_PWA_AlignSP);
    const char *RegionPath = (AH.BandRadius != 0 ? ViterbiFastBand(SP, UseAP, AH.BandRadius)
                                                 : ViterbiFast(SP, UseAP));
    StartTimer(TIMER_PWA_AlignSP);
    // Only the path's characters are copied, without its zero; JoinHSPs writes the terminator
    // after the last region.
    const size_t n = strlen(RegionPath);
    memcpy(m_Path + Pos, RegionPath, n);
    Pos += unsigned(n);
  } else if (SP.SA > 0) {
    memset(m_Path + Pos, 'D', SP.SA);
    Pos += SP.SA;
  } else if (SP.SB > 0) {
    memset(m_Path + Pos, 'I', SP.SB);
    Pos += SP.SB;
  }
  EndTimer(TIMER_PWA_AlignSP);
  return Pos;
}

// Aligns the same pair twice, both times through AlignNCF, so neither run is bounded. The first
// run uses default AlnHeuristics as the reference; the second uses the caller's heuristics.
const char *PWA::AlignCheck(const AlnParams &AP, const AlnHeuristics &AH) {
  const AlnHeuristics NoHeuristics;
  uint64 t0 = GetClockTicks();
  const char *SlowPath = AlignNCF(AP, NoHeuristics);
  m_Stats.SlowTicks += GetClockTicks() - t0;
  // Copied, because the fast run below may reuse the buffer that the slow path is in.
  m_SlowPath = SlowPath;

  // Cleared so that, if the fast run does no HSP search, CountCheck sees no HSPs rather than any
  // left over from the slow run.
  m_HSPs.clear();
  t0 = GetClockTicks();
  const char *FastPath = AlignNCF(AP, AH);
  m_Stats.FastTicks += GetClockTicks() - t0;

  CountCheck(m_SlowPath.c_str(), FastPath);
  return FastPath;
}

// The slow path's identity decides whether the pair is a hit at m_Check.FractId. With IdPrefix
// set, both identities also follow the prefix rule.
void PWA::CountCheck(const char *SlowPath, const char *FastPath) {
  const double MinId = m_Check.FractId;
  const unsigned Prefix = m_Check.IdPrefix;
  const double SlowId = GetFractIdGivenPath(m_SeqA, m_SeqB, SlowPath, Prefix);
  const bool SlowHit = (SlowId >= MinId);
  ++m_Stats.AlnCount;
  if (SlowHit) ++m_Stats.HitCount;
  if (m_HSPs.empty()) ++m_Stats.NoHSPCount;
  // A rejected fast alignment has no path to compare. It counts only as a rejection, plus a false
  // negative when the slow path was a hit.
  if (FastPath == nullptr) {
    ++m_Stats.HSPIdRejectCount;
    if (SlowHit) ++m_Stats.HSPIdRejectFNCount;
    return;
  }
  const double FastId = GetFractIdGivenPath(m_SeqA, m_SeqB, FastPath, Prefix);

  if (!m_HSPs.empty()) {
    // B position of every A position in an M column of the slow path.
    m_SlowBOfA.assign(m_LA, -1);
    unsigned i = 0;
    unsigned j = 0;
    for (const char *p = SlowPath; *p != 0; ++p) {
      if (*p == 'M') m_SlowBOfA[i] = int(j);
      if (*p == 'M' || *p == 'D') ++i;
      if (*p == 'M' || *p == 'I') ++j;
    }
    // An HSP is bad when its middle pair of letters is not an M column of the slow path. Example:
    // LoA 10, LoB 5, Length 20 checks A[20] against B[15]. The break means one bad HSP counts the
    // pair once.
    for (const HSP &h : m_HSPs) {
      const unsigned MidA = h.LoA + h.Length / 2;
      const unsigned MidB = h.LoB + h.Length / 2;
      if (m_SlowBOfA[MidA] != int(MidB)) {
        ++m_Stats.BadHSPCount;
        if (m_Check.LogBadHSPs) LogBadHSP(h, SlowPath);
        break;
      }
    }
  }

  if (strcmp(SlowPath, FastPath) == 0) {
    ++m_Stats.SameCount;
    if (SlowHit) ++m_Stats.SameHitCount;
  }
  // Relative error in percent. Example: SlowId 0.80 and FastId 0.79 give 1.25, which is counted. A
  // slow identity of 0 counts no error.
  const double IdErrorPct = (SlowId == 0.0 ? 0.0 : 100.0 * fabs(FastId - SlowId) / SlowId);
  if (IdErrorPct > 1.0) ++m_Stats.IdErrorCount;
  // These two counts ignore HSPs and path equality; they count only fast and slow falling on
  // opposite sides of the threshold.
  if (FastId >= MinId && SlowId < MinId) ++m_Stats.FPCount;
  if (FastId < MinId && SlowId >= MinId) ++m_Stats.FNCount;
}

// One row of the bad-HSP picture, in pieces that stay below the message limit.
static void LogRow(const std::string &Row) {
  // Example: a 10000-letter row is logged as 4096, 4096 and 1808 characters, followed by one
  // newline.
  const size_t Piece = 4096;
  for (size_t i = 0; i < Row.size(); i += Piece) {
    const size_t n = (Row.size() - i < Piece ? Row.size() - i : Piece);
    Log("%.*s", int(n), Row.data() + i);
  }
  Log("\n");
}

void PWA::LogBadHSP(const HSP &h, const char *SlowPath) const {
  Log("\n");
  Log("Bad HSP\n");
  Log("Query  >%s\n", m_LabelA);
  Log("Target >%s\n", m_LabelB);
  // Width and precision are both n, so exactly Length letters are printed; the sequence has no
  // terminator at the HSP's end.
  const int n = int(h.Length);
  Log("HSP Q %5u-%5u  %*.*s\n", h.LoA, h.LoA + h.Length - 1, n, n,
      (const char *)(m_SeqA + h.LoA));
  Log("HSP T %5u-%5u  %*.*s\n", h.LoB, h.LoB + h.Length - 1, n, n,
      (const char *)(m_SeqB + h.LoB));

  std::string QueryRow, MatchRow, TargetRow;
  unsigned i = 0;
  unsigned j = 0;
  // Builds three rows along the slow path: query letters, then | where the letters match ignoring
  // case, then target letters, with - opposite each gap.
  for (const char *p = SlowPath; *p != 0; ++p) {
    switch (*p) {
      case 'M': {
        const char a = char(m_SeqA[i++]);
        const char b = char(m_SeqB[j++]);
        QueryRow += a;
        TargetRow += b;
        MatchRow += (toupper((unsigned char)a) == toupper((unsigned char)b) ? '|' : ' ');
        break;
      }
      case 'D':
        QueryRow += char(m_SeqA[i++]);
        MatchRow += ' ';
        TargetRow += '-';
        break;
      // Any column other than M or D is treated as I.
      default:
        QueryRow += '-';
        MatchRow += ' ';
        TargetRow += char(m_SeqB[j++]);
        break;
    }
  }
  LogRow(QueryRow);
  LogRow(MatchRow);
  LogRow(TargetRow);
}

void PWA::LogStats(const AlnCheckStats &S) {
  // Percentages are of all alignments, except same-as-slow hits, which are of the hits.
  const double N = S.AlnCount;
  Log("\n");
  Log("Pair-wise alignment statistics\n");
  Log("%10u  Alignments\n", S.AlnCount);
  Log("%10u  Hits (%.1f%%)\n", S.HitCount, GetPct(S.HitCount, N));
  Log("%10u  Fast alignments same as slow (hits) (%.1f%%)\n", S.SameHitCount,
      GetPct(S.SameHitCount, S.HitCount));
  Log("%10u  Fast alignments same as slow (all) (%.1f%%)\n", S.SameCount, GetPct(S.SameCount, N));
  Log("%10u  No HSPs found (%.1f%%)\n", S.NoHSPCount, GetPct(S.NoHSPCount, N));
  Log("%10u  Alignments with HSPs not in slow (%.1f%%)\n", S.BadHSPCount,
      GetPct(S.BadHSPCount, N));
  Log("%10u  Rejected by low HSP id (%.1f%%), %u are FPs (%.1f%%), %u are FNs (%.1f%%)\n",
      S.HSPIdRejectCount, GetPct(S.HSPIdRejectCount, N), S.HSPIdRejectFPCount,
      GetPct(S.HSPIdRejectFPCount, N), S.HSPIdRejectFNCount, GetPct(S.HSPIdRejectFNCount, N));
  Log("%10u  Heuristic %%id > 1%% error vs. slow (%.1f%%)\n", S.IdErrorCount,
      GetPct(S.IdErrorCount, N));
  Log("%10u  Heuristic false-positive hits (%.1f%%)\n", S.FPCount, GetPct(S.FPCount, N));
  Log("%10u  Heuristic false-negative hits (%.1f%%)\n", S.FNCount, GetPct(S.FNCount, N));
  Log("%10.3g  CPU time for slow alignments\n", double(S.SlowTicks));
  Log("%10.3g  CPU time for fast alignments\n", double(S.FastTicks));
  // Reports 0 when no fast time was recorded, instead of dividing by zero.
  const double Speedup = (S.FastTicks == 0 ? 0.0 : double(S.SlowTicks) / double(S.FastTicks));
  Log("%10.1f  Alignment time speedup by using heuristics\n", Speedup);
}
