/*
 * Keeps a process-wide registry of every live matrix, with allocation counters and byte totals,
 * all guarded by one mutex. Constructors add a matrix to the registry and destructors remove it;
 * the registry itself is deleted when it empties. Alloc keeps the existing storage when it is
 * large enough. Otherwise it frees it and allocates a square whose side is the largest of rows +
 * 16, columns + 16 and the old dimensions, adjusting the byte totals around the swap. Named
 * lookups find a matrix in the registry and return its row array after checking the element type,
 * and the logging methods write matrix contents or the counters to the log.
 */
#include "align/mx.h"
#include "seqs/seqdb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

bool g_LogMemGrows = false;

// The registry and the accounting are shared by the matrices of every
// thread.
static std::mutex s_RegistryLock;

// Created by the first constructor and deleted when the last matrix is destroyed, so it is null
// whenever no matrix exists.
std::vector<MxBase *> *MxBase::m_Matrices = nullptr;
unsigned MxBase::m_AllocCount = 0;
unsigned MxBase::m_ZeroAllocCount = 0;
unsigned MxBase::m_GrowAllocCount = 0;
// Running and peak bytes of all matrices' storage: raised in Alloc after each reallocation,
// lowered there before freeing, and lowered by SubtractBytes.
double MxBase::m_TotalBytes = 0;
double MxBase::m_MaxTotalBytes = 0;

void MxBase::SubtractBytes(double Bytes) {
  std::lock_guard<std::mutex> Lock(s_RegistryLock);
  m_TotalBytes -= Bytes;
}

MxBase::MxBase() { OnCtor(this); }

MxBase::~MxBase() { OnDtor(this); }

void MxBase::OnCtor(MxBase *Mx) {
  std::lock_guard<std::mutex> Lock(s_RegistryLock);
  // A nothrow allocation followed by asserta, so failure to create the registry surfaces through
  // the assertion rather than as an exception.
  if (m_Matrices == nullptr) m_Matrices = new (std::nothrow) std::vector<MxBase *>;
  asserta(m_Matrices != 0, "mx", __LINE__);
  m_Matrices->push_back(Mx);
}

// A missing registry or an unregistered matrix only warns. Removing the last matrix frees the
// registry, and the next constructor rebuilds it.
void MxBase::OnDtor(MxBase *Mx) {
  std::lock_guard<std::mutex> Lock(s_RegistryLock);
  if (m_Matrices == nullptr) {
    Warning("MxBase::OnDtor, m_Matrices = 0");
    return;
  }
  auto p = std::find(m_Matrices->begin(), m_Matrices->end(), Mx);
  if (p == m_Matrices->end()) {
    Warning("MxBase::OnDtor, not found");
    return;
  }
  m_Matrices->erase(p);
  if (m_Matrices->empty()) {
    delete m_Matrices;
    m_Matrices = nullptr;
  }
}

// mymalloc takes an unsigned size, so larger requests are fatal; for example, 5e9 bytes dies,
// reporting the current memory use.
void *MxMalloc(uint64 Bytes) {
  // Rows and row arrays beyond the 32-bit allocator cannot be had at all.
  if (Bytes > UINT_MAX)
    Die("Out of memory, mymalloc(%llu), curr %.3g bytes\n",
        (unsigned long long)Bytes, GetMemUseBytes());
  return mymalloc(unsigned(Bytes));
}

void MxLogAllocData(unsigned RowCount, unsigned ColCount, double Bytes,
                    const std::string &Name) {
  Log("MxBase::AllocData(%u,%u) %s bytes, Name=%s\n", RowCount, ColCount,
      MemBytesToStr(Bytes), Name.c_str());
}

// When DB is given, both ids must be set and each dimension must be at least its sequence's length
// plus one.
void MxBase::Alloc(const char *Name, unsigned RowCount, unsigned ColCount,
                   const SeqDB *DB, unsigned IdA, unsigned IdB) {
  StartTimer(TIMER_MxBase_Alloc);
  {
    std::lock_guard<std::mutex> Lock(s_RegistryLock);
    ++m_AllocCount;
    // Counts allocations made while this matrix had no storage yet.
    if (m_AllocatedRowCount == 0) ++m_ZeroAllocCount;
  }

  if (DB != nullptr) {
    asserta(IdA != UINT_MAX, "mx", __LINE__);
    asserta(IdB != UINT_MAX, "mx", __LINE__);
    asserta(RowCount >= DB->GetSeqLength(IdA) + 1, "mx", __LINE__);
    asserta(ColCount >= DB->GetSeqLength(IdB) + 1, "mx", __LINE__);
  }

  // Storage is replaced only when a dimension exceeds what is allocated; otherwise only the used
  // size, name and sequence ids change.
  if (m_AllocatedRowCount < RowCount || m_AllocatedColCount < ColCount) {
    const unsigned OldRowCount = m_AllocatedRowCount;
    const unsigned OldColCount = m_AllocatedColCount;
    if (OldRowCount != 0) {
      if (g_LogMemGrows)
        Log("MxBase::Alloc grow %s %u x %u -> %u x %u, %s bytes\n",
            m_Name.c_str(), OldRowCount, OldColCount, RowCount, ColCount,
            MemBytesToStr(GetBytes()));
      std::lock_guard<std::mutex> Lock(s_RegistryLock);
      ++m_GrowAllocCount;
    }
    {
      std::lock_guard<std::mutex> Lock(s_RegistryLock);
      // The old size is subtracted while GetBytes still reflects the old allocation; the new size
      // is added after AllocData.
      m_TotalBytes -= GetBytes();
    }

    // Alloc's own timer pauses so freeing and allocating are timed separately.
    PauseTimer(TIMER_MxBase_Alloc);
    StartTimer(TIMER_MxBase_FreeData);
    FreeData();
    EndTimer(TIMER_MxBase_FreeData);

    // Square, with a margin, so that swapped or slightly longer sequences
    // reuse the storage.
    uint64 N = std::max<uint64>(uint64(RowCount) + 16, OldRowCount);
    // Example: from 0 x 0, a request of 100 x 300 gives N=116, M=316, S=316, so 316 x 316 is
    // allocated; a later 300 x 100 request then fits without growing.
    uint64 M = std::max<uint64>(uint64(ColCount) + 16, OldColCount);
    uint64 S = std::max(N, M);
    // A side above UINT_MAX cannot be passed to AllocData, so MxMalloc is called with the square's
    // size, which dies with the out-of-memory message.
    if (S > UINT_MAX) MxMalloc(S * S);

    StartTimer(TIMER_MxBase_AllocData);
    AllocData(unsigned(S), unsigned(S));
    EndTimer(TIMER_MxBase_AllocData);
    StartTimer(TIMER_MxBase_Alloc);

    std::lock_guard<std::mutex> Lock(s_RegistryLock);
    m_TotalBytes += GetBytes();
    m_MaxTotalBytes = std::max(m_MaxTotalBytes, m_TotalBytes);
  }

  m_Name = Name;
  m_RowCount = RowCount;
  m_ColCount = ColCount;
  m_SeqDB = DB;
  m_IdA = IdA;
  m_IdB = IdB;
  EndTimer(TIMER_MxBase_Alloc);
}

// Linear search: the first registered matrix with that name is returned, and an absent name is
// fatal.
MxBase *MxBase::Get(const std::string &Name) {
  if (m_Matrices == nullptr) Die("MxBase::Get, m_Matrices=0");
  for (MxBase *m : *m_Matrices)
    if (m->m_Name == Name) return m;
  Die("MxBase::Get(%s), not found", Name.c_str());
}

float **MxBase::GetFloatRows(const std::string &Name) {
  MxBase *m = Get(Name);
  asserta(m->GetTypeSize() == sizeof(float), "mx", __LINE__);
  Mx<float> *f = dynamic_cast<Mx<float> *>(m);
  asserta(f != 0, "mx", __LINE__);
  return f->m_Data;
}

char **MxBase::GetCharRows(const std::string &Name) {
  MxBase *m = Get(Name);
  asserta(m->GetTypeSize() == sizeof(char), "mx", __LINE__);
  // A one-byte matrix may be Mx<char> or Mx<unsigned char>; the latter's rows are returned cast to
  // char.
  if (Mx<char> *c = dynamic_cast<Mx<char> *>(m)) return c->m_Data;
  Mx<unsigned char> *u = dynamic_cast<Mx<unsigned char> *>(m);
  asserta(u != 0, "mx", __LINE__);
  return (char **)u->m_Data;
}

double **MxBase::GetDoubleRows(const std::string &Name) {
  MxBase *m = Get(Name);
  asserta(m->GetTypeSize() == sizeof(double), "mx", __LINE__);
  Mx<double> *d = dynamic_cast<Mx<double> *>(m);
  asserta(d != 0, "mx", __LINE__);
  return d->m_Data;
}

const char *MxFloatToStr(float Value) {
  static char Str[64];
  if (Value == 8e8f)
    snprintf(Str, sizeof(Str), "%12.12s", "?");
  else if (Value < -4.5e9f)
    snprintf(Str, sizeof(Str), "%12.12s", "*");
  else if (Value == 0)
    snprintf(Str, sizeof(Str), "%12.12s", ".");
  else if (Value >= -100000 && Value <= 100000)
    snprintf(Str, sizeof(Str), "%12.5f", Value);
  else
    snprintf(Str, sizeof(Str), "%12.4g", Value);
  return Str;
}

template <> const char *Mx<float>::GetAsStr(unsigned i, unsigned j) const {
  return MxFloatToStr(m_Data[i][j]);
}

template <> const char *Mx<double>::GetAsStr(unsigned i, unsigned j) const {
  return MxFloatToStr(float(m_Data[i][j]));
}

template <> const char *Mx<bool>::GetAsStr(unsigned i, unsigned j) const {
  return m_Data[i][j] ? "T" : "F";
}

template <> const char *Mx<unsigned char>::GetAsStr(unsigned i, unsigned j) const {
  // One static buffer shared by every call, valid until the next.
  static char Str[2];
  Str[0] = char(m_Data[i][j]);
  Str[1] = 0;
  return Str;
}

template <> const char *Mx<char>::GetAsStr(unsigned i, unsigned j) const {
  static char Str[2];
  Str[0] = m_Data[i][j];
  Str[1] = 0;
  return Str;
}

void MxBase::LogMe(bool WithData, int Opts) const {
  Log("\n");
  if (Opts & 2)
    Log("Exp ");
  else if (Opts & 1)
    Log("Log ");
  Log("%s(%p) Rows %u/%u, Cols %u/%u", m_Name.c_str(), (const void *)this,
      m_RowCount, m_AllocatedRowCount, m_ColCount, m_AllocatedColCount);
  if (m_SeqDB != nullptr) {
    if (m_IdA != UINT_MAX) Log(", A=%s", m_SeqDB->GetLabel(m_IdA));
    if (m_IdB != UINT_MAX) Log(", B=%s", m_SeqDB->GetLabel(m_IdB));
  }
  Log("\n");
  if (!WithData || m_RowCount == 0 || m_ColCount == 0) return;

  // Column width comes from cell (0,0)'s text. P = 10^W (at most 10^19), so column indexes print
  // modulo P to fit that width.
  const int W = int(strlen(GetAsStr(0, 0)));
  uint64 P = 1;
  for (int k = 0; k < W && k < 19; ++k) P *= 10;

  // With an alphabet set, the matrix prints as a table indexed by the letters' byte values, and no
  // sequence labels follow.
  if (!m_Alpha.empty()) {
    Log("// Alphabet=%s\n", m_Alpha.c_str());
    Log("//      ");
    for (char c : m_Alpha) Log(" %*c", W, c);
    Log("\n");
    for (char x : m_Alpha) {
      Log("/* %c */ {", x);
      for (char y : m_Alpha) Log("%s,", GetAsStr(byte(x), byte(y)));
      Log("},  // %c\n", x);
    }
    return;
  }

  // Labels only for positions inside the sequence: the matrix may have more
  // rows or columns in use than the sequence has letters + 1.
  const byte *A = nullptr;
  const byte *B = nullptr;
  unsigned LA = 0;
  unsigned LB = 0;
  if (m_SeqDB != nullptr && m_IdA != UINT_MAX) {
    A = m_SeqDB->GetSeq(m_IdA);
    LA = m_SeqDB->GetSeqLength(m_IdA);
  }
  if (m_SeqDB != nullptr && m_IdB != UINT_MAX) {
    B = m_SeqDB->GetSeq(m_IdB);
    LB = m_SeqDB->GetSeqLength(m_IdB);
  }

  if (B != nullptr) {
    if (A != nullptr) Log("  ");
    Log("%5.5s", "");
    for (unsigned j = 0; j < m_ColCount; ++j)
      Log("%*c", W, (j == 0 || j > LB) ? ' ' : char(B[j - 1]));
    Log("\n");
  }
  if (A != nullptr) Log("  ");
  Log("%5.5s", "");
  for (unsigned j = 0; j < m_ColCount; ++j) Log("%*u", W, unsigned(j % P));
  Log("\n");

  for (unsigned i = 0; i < m_RowCount; ++i) {
    if (A != nullptr) Log("%c ", (i == 0 || i > LA) ? ' ' : char(A[i - 1]));
    Log("%4u ", i);
    for (unsigned j = 0; j < m_ColCount; ++j) {
      const char *Text = GetAsStr(i, j);
      // Opts & 2 shows each cell's exp and Opts & 1 its log, computed by re-parsing the formatted
      // text; exp wins when both bits are set.
      if (Opts & 2)
        Text = MxFloatToStr(float(exp(atof(Text))));
      else if (Opts & 1)
        Text = MxFloatToStr(float(log(atof(Text))));
      Log("%s", Text);
    }
    Log("\n");
  }
}

void MxBase::LogCounts() {
  Log("\n");
  Log("MxBase::LogCounts()\n");
  Log("      What           N\n");
  Log("----------  ----------\n");
  // Totals are read without taking the registry lock.
  Log("    Allocs  %10u\n", m_AllocCount);
  Log("ZeroAllocs  %10u\n", m_ZeroAllocCount);
  Log("     Grows  %10u\n", m_GrowAllocCount);
  Log("     Bytes  %10.10s\n", MemBytesToStr(m_TotalBytes));
  Log(" Max bytes  %10.10s\n", MemBytesToStr(m_MaxTotalBytes));
}
