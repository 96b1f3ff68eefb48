// Named two-dimensional matrices that live for the whole process and are
// reused from one problem to the next: they grow when a larger problem
// arrives and are never shrunk. Every live matrix is in one registry, so
// diagnostics can find it by name.
#pragma once

#include "frame/myutils.h"

#include <climits>
#include <string>
#include <vector>

class SeqDB;

// Log every growth of the aligners' matrices and buffers (--logmemgrows).
// Set once by the command layer before any aligner runs, then only read.
extern bool g_LogMemGrows;

class MxBase {
 public:
  std::string m_Name;   // set by every Alloc ("TBBit", "BLOSUM62", ...)
  std::string m_Alpha;  // letters indexing rows and columns; substitution
                        // matrices only
  unsigned m_RowCount = 0;
  unsigned m_ColCount = 0;
  unsigned m_AllocatedRowCount = 0;
  unsigned m_AllocatedColCount = 0;
  const SeqDB *m_SeqDB = nullptr;  // sequences labelling rows and columns
  unsigned m_IdA = UINT_MAX;       // sequence along the rows
  unsigned m_IdB = UINT_MAX;       // sequence along the columns

  // Registry of every live matrix; created on the first registration and
  // released when the last matrix leaves it.
  static std::vector<MxBase *> *m_Matrices;

  // Accounting over all matrices.
  static unsigned m_AllocCount;      // calls of Alloc
  static unsigned m_ZeroAllocCount;  // calls while the matrix had no storage
  static unsigned m_GrowAllocCount;  // calls that replaced storage
  static double m_TotalBytes;        // GetBytes of all matrices now
  static double m_MaxTotalBytes;     // largest m_TotalBytes so far
  // Takes a freed matrix's bytes off m_TotalBytes (under the lock that
  // guards the totals: matrices of several threads may end at once).
  static void SubtractBytes(double Bytes);

  MxBase();
  virtual ~MxBase();

  virtual unsigned GetTypeSize() const = 0;
  // Element storage plus the row-pointer array, as allocated.
  virtual double GetBytes() const = 0;
  virtual void AllocData(unsigned RowCount, unsigned ColCount) = 0;
  virtual void FreeData() = 0;
  // Text of one cell, in a buffer valid until the next call.
  virtual const char *GetAsStr(unsigned i, unsigned j) const = 0;

  // Makes the matrix ready for RowCount x ColCount cells (DP users pass
  // lengths + 1). Storage grows to a square of the larger dimension + 16 and
  // is otherwise reused without clearing: callers initialise what they read.
  // DB, when given, names the sequences along the rows (IdA) and columns (IdB).
  void Alloc(const char *Name, unsigned RowCount, unsigned ColCount, const SeqDB *DB = nullptr,
             unsigned IdA = UINT_MAX, unsigned IdB = UINT_MAX);

  // Dump to the log. Opts bit 1: natural logarithm of each value; bit 2:
  // its exponential.
  void LogMe(bool WithData = true, int Opts = 0) const;

  static void LogCounts();

  // Registered matrix with exactly this name; fatal when there is none.
  static MxBase *Get(const std::string &Name);

  // Rows of the named matrix after checking its element size.
  static float **GetFloatRows(const std::string &Name);
  static char **GetCharRows(const std::string &Name);
  static double **GetDoubleRows(const std::string &Name);

  static void OnCtor(MxBase *Mx);
  static void OnDtor(MxBase *Mx);

  MxBase(const MxBase &) = delete;
  MxBase &operator=(const MxBase &) = delete;
};

// Formats of one cell, shared by GetAsStr and LogMe.
const char *MxFloatToStr(float Value);

// Rows of T, each a separate block, so an inner loop fetches a row pointer
// once per DP row.
template <class T>
class Mx : public MxBase {
 public:
  T **m_Data = nullptr;

  ~Mx() override {
    SubtractBytes(GetBytes());
    FreeData();
  }

  unsigned GetTypeSize() const override { return sizeof(T); }

  double GetBytes() const override {
    return double(m_AllocatedRowCount) * double(m_AllocatedColCount) * double(GetTypeSize()) +
           8.0 * double(m_AllocatedRowCount);
  }

  void AllocData(unsigned RowCount, unsigned ColCount) override;

  void FreeData() override {
    if (m_Data != nullptr) {
      for (unsigned i = 0; i < m_AllocatedRowCount; ++i) free(m_Data[i]);
      free(m_Data);
    }
    m_Data = nullptr;
    m_RowCount = 0;
    m_ColCount = 0;
    m_AllocatedRowCount = 0;
    m_AllocatedColCount = 0;
  }

  const char *GetAsStr(unsigned i, unsigned j) const override;

  T **GetData() { return m_Data; }
  T Get(unsigned i, unsigned j) const { return m_Data[i][j]; }
  void Put(unsigned i, unsigned j, T Value) { m_Data[i][j] = Value; }
};

// Fatal with the allocator's out-of-memory message when Bytes does not fit
// the 32-bit allocator; otherwise mymalloc.
void *MxMalloc(uint64 Bytes);

void MxLogAllocData(unsigned RowCount, unsigned ColCount, double Bytes, const std::string &Name);

template <class T>
void Mx<T>::AllocData(unsigned RowCount, unsigned ColCount) {
  if (g_LogMemGrows)
    MxLogAllocData(RowCount, ColCount,
                   double(RowCount) * double(ColCount) * sizeof(T) + 8.0 * double(RowCount),
                   m_Name);
  m_Data = (T **)MxMalloc(uint64(RowCount) * sizeof(T *));
  for (unsigned i = 0; i < RowCount; ++i) m_Data[i] = (T *)MxMalloc(uint64(ColCount) * sizeof(T));
  m_AllocatedRowCount = RowCount;
  m_AllocatedColCount = ColCount;
}

template <>
const char *Mx<float>::GetAsStr(unsigned i, unsigned j) const;
template <>
const char *Mx<double>::GetAsStr(unsigned i, unsigned j) const;
template <>
const char *Mx<unsigned char>::GetAsStr(unsigned i, unsigned j) const;
template <>
const char *Mx<char>::GetAsStr(unsigned i, unsigned j) const;
template <>
const char *Mx<bool>::GetAsStr(unsigned i, unsigned j) const;
