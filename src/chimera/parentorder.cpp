#include "chimera/parentorder.h"

#include <algorithm>

void ParentOrder::Init(const std::vector<uint64> &Sizes, double Ratio) {
  asserta(Ratio > 0.0, "parentorder", __LINE__);
  m_Sizes = Sizes;
  m_Ratio = Ratio;
  const unsigned N = SIZE(Sizes);
  m_Order.resize(N);
  for (unsigned i = 0; i < N; ++i) m_Order[i] = i;
  // Decreasing size, then increasing input index: a total order.
  std::sort(m_Order.begin(), m_Order.end(), [&](unsigned i, unsigned j) {
    return m_Sizes[i] != m_Sizes[j] ? m_Sizes[i] > m_Sizes[j] : i < j;
  });
  m_Clean.clear();
  m_Verdicts.clear();
  m_Next = 0;
  m_Parents = 0;
  m_BatchBegin = 0;
  m_BatchEnd = 0;
}

bool ParentOrder::NextBatch(unsigned MaxCount, std::vector<unsigned> &NewParents, unsigned &Begin,
                            unsigned &End) {
  asserta(MaxCount > 0, "parentorder", __LINE__);
  // The clean queries of the last batch join the clean list in the order
  // taken, which keeps it in decreasing size.
  for (unsigned k = 0; k < SIZE(m_Verdicts); ++k) {
    asserta(m_Verdicts[k] != 0, "parentorder", __LINE__);
    if (m_Verdicts[k] == 1) m_Clean.push_back(m_Order[m_BatchBegin + k]);
  }
  m_Verdicts.clear();
  NewParents.clear();
  const unsigned N = SIZE(m_Order);
  if (m_Next >= N) return false;

  // The parents of the first query: those found clean so far, as abundant as
  // the ratio asks. They were taken in decreasing size, so they are a prefix
  // of the clean list that only grows as the query sizes fall.
  const uint64 FirstSize = m_Sizes[m_Order[m_Next]];
  while (m_Parents < SIZE(m_Clean) && MayBeParent(m_Sizes[m_Clean[m_Parents]], FirstSize, m_Ratio))
    NewParents.push_back(m_Clean[m_Parents++]);

  // A later query joins the batch while it has the same parents: neither the
  // first query of the batch (the most abundant) nor the next clean
  // sequence still waiting may be its parent.
  unsigned e = m_Next + 1;
  while (e < N && e - m_Next < MaxCount) {
    const uint64 Size = m_Sizes[m_Order[e]];
    if (MayBeParent(FirstSize, Size, m_Ratio)) break;
    if (m_Parents < SIZE(m_Clean) && MayBeParent(m_Sizes[m_Clean[m_Parents]], Size, m_Ratio)) break;
    ++e;
  }
  Begin = m_BatchBegin = m_Next;
  End = m_BatchEnd = e;
  m_Next = e;
  m_Verdicts.assign(e - Begin, 0);
  return true;
}

void ParentOrder::SetVerdict(unsigned Pos, bool Chimeric) {
  asserta(Pos >= m_BatchBegin && Pos < m_BatchEnd, "parentorder", __LINE__);
  signed char &Verdict = m_Verdicts[Pos - m_BatchBegin];
  asserta(Verdict == 0, "parentorder", __LINE__);
  Verdict = Chimeric ? 2 : 1;
}
