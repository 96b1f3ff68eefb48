/*
 * Fills reused arrays with queries in input order and, once Size of them wait or at Flush, has the
 * run search them all and then take each back in order.
 */
#include "search/querybatches.h"

void QueryBatches::Init(unsigned Size, const LengthLimits &Lengths, Steps &Run) {
  asserta(m_Fill == 0, "querybatches", __LINE__);
  m_Run = &Run;
  m_Lengths = Lengths;
  m_Size = (Size == 0 ? 1 : Size);
  // The arrays only grow, so entries past m_Fill may still hold an earlier batch's queries; only
  // the first m_Fill are passed on.
  if (m_Queries.size() < m_Size) {
    m_Queries.resize(m_Size);
    m_Pos.resize(m_Size);
    m_Read.resize(m_Size);
  }
}

void QueryBatches::Add(const char *Label, const byte *Seq, unsigned L, unsigned Pos,
                       const std::string &Read) {
  asserta(m_Run != nullptr, "querybatches", __LINE__);
  BatchQuery &Q = m_Queries[m_Fill];
  Q.Set(Label, Seq, L);
  Q.Search = m_Lengths.Keeps(L);
  m_Pos[m_Fill] = Pos;
  m_Read[m_Fill] = Read;
  if (++m_Fill == m_Size) Flush();
}

void QueryBatches::Flush() {
  if (m_Fill == 0) return;
  m_Run->SearchBatch(m_Queries, m_Fill);
  for (unsigned i = 0; i < m_Fill; ++i) m_Run->TakeQuery(m_Queries[i], m_Pos[i], m_Read[i]);
  m_Run->EndBatch();
  m_Fill = 0;
  ++m_BatchCount;
}
