#include "align/dp.h"
#include "align/mx.h"

TBBand &GetTBBand() {
  static thread_local TBBand Band;
  return Band;
}

TBBand::~TBBand() { Release(); }

void TBBand::Release() {
  free(m_Pool);
  free(m_Off);
  free(m_Lo);
  free(m_Hi);
  free(m_Edge);
  m_Pool = nullptr;
  m_Off = nullptr;
  m_Lo = nullptr;
  m_Hi = nullptr;
  m_Edge = nullptr;
  m_PoolCapacity = 0;
  m_RowCapacity = 0;
  m_SA = 0;
  m_SB = 0;
}

void TBBand::Init(unsigned SA, unsigned SB, const DiagBox *Box) {
  StartTimer(TIMER_MxBase_Alloc);
  m_SA = SA;
  m_SB = SB;
  if (SA + 1 > m_RowCapacity) {
    free(m_Off);
    free(m_Lo);
    free(m_Hi);
    free(m_Edge);
    m_RowCapacity = SA + 1 + 128;
    m_Off = (uint64 *)MxMalloc(uint64(m_RowCapacity) * sizeof(uint64));
    m_Lo = (unsigned *)MxMalloc(uint64(m_RowCapacity) * sizeof(unsigned));
    m_Hi = (unsigned *)MxMalloc(uint64(m_RowCapacity) * sizeof(unsigned));
    m_Edge = (byte *)MxMalloc(m_RowCapacity);
  }
  uint64 Bytes = 0;
  for (unsigned i = 0; i <= SA; ++i) {
    unsigned Lo = 0;
    unsigned Hi = SB;
    if (Box != nullptr) Box->GetRange_j(i < SA ? i : SA - 1, Lo, Hi);
    if (i == SA) Hi = SB;
    m_Lo[i] = Lo;
    m_Hi[i] = Hi;
    m_Off[i] = Bytes;
    Bytes += (Hi - Lo) + TBPad;
  }
  if (Bytes > m_PoolCapacity) {
    free(m_Pool);
    m_PoolCapacity = Bytes + Bytes / 8 + 4096;
    if (g_LogMemGrows)
      Log("TBBand grow %u x %u, %s bytes\n", SA, SB, MemBytesToStr(double(m_PoolCapacity)));
    m_Pool = (byte *)MxMalloc(m_PoolCapacity);
  }
  EndTimer(TIMER_MxBase_Alloc);
}
thread_local char *g_PathBegin = nullptr;

// Characters the path buffer holds before its terminating NUL.
static thread_local unsigned s_PathCapacity = 0;

static void AllocPath(unsigned SA, unsigned SB) {
  const uint64 Length = uint64(SA) + SB;
  if (g_PathBegin != nullptr && Length < s_PathCapacity) return;
  const uint64 Capacity = Length + 16;
  free(g_PathBegin);
  g_PathBegin = (char *)MxMalloc(Capacity + 1);
  s_PathCapacity = unsigned(Capacity);
  if (g_LogMemGrows)
    Log("AllocPath(%u,%u) %s bytes\n", SA, SB, MemBytesToStr(double(Capacity)));
}

const char *TraceBackBit(unsigned SA, unsigned SB, char State) {
  StartTimer(TIMER_TraceBackBit);
  AllocPath(SA, SB);

  // Written backwards from the end of the buffer, so no reversal is needed.
  char *PathPtr = g_PathBegin + s_PathCapacity;
  *PathPtr = 0;
  const TBBand &TB = GetTBBand();
  unsigned i = SA;
  unsigned j = SB;
  while (i != 0 || j != 0) {
    // Along the first row only I leads back to the start, along the first
    // column only D. On a path of finite score this changes nothing; when
    // every path needs a forbidden (*) gap, it keeps the path inside the
    // rectangle.
    if (i == 0)
      State = 'I';
    else if (j == 0)
      State = 'D';

    *--PathPtr = State;
    switch (State) {
    case 'I':
      asserta(j > 0, "tracebackbit", __LINE__);
      if (i > 0) State = (TB.Get(i, j - 1) & 8) ? 'M' : 'I';
      --j;
      break;

    case 'M': {
      asserta(i > 0 && j > 0, "tracebackbit", __LINE__);
      const byte b = TB.Get(i - 1, j - 1);
      State = (b & 1) ? 'D' : ((b & 2) ? 'I' : 'M');
      --i;
      --j;
      break;
    }

    case 'D':
      asserta(i > 0, "tracebackbit", __LINE__);
      if (j > 0) State = (TB.Get(i - 1, j) & 4) ? 'M' : 'D';
      --i;
      break;

    default:
      Die("TraceBackBit, invalid state %c", State);
    }
  }
  asserta(PathPtr >= g_PathBegin, "tracebackbit", __LINE__);
  EndTimer(TIMER_TraceBackBit);
  return PathPtr;
}
