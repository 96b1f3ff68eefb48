// VXFile: the cluster-record file (.vx), written by the clustering driver
// while it runs and read back whole by the conversions.
//
// Layout: eight header lines beginning with "#", then one record per line,
// ten tab-separated fields, "*" in a field that does not apply:
//
//   1 Type        L=LibSeed S=NewSeed H=Hit R=Reject D=LibCluster
//                 C=NewCluster N=NoHit
//   2 ClusterNr   seed index; "*" for N
//   3 SeqLength   sequence length; for C and D the cluster size
//   4 PctId       identity in percent, one decimal; for C and D the average
//                 identity of the members with the seed
//   5 Strand      "+" or "-" for nucleotides, "." for amino acids
//   6 QueryStart  zero-based start in the query (0 for global alignments)
//   7 SeedStart   zero-based start in the seed (reverse-complemented for "-")
//   8 Alignment   compressed path (5M2DI3M), or "?" when there is none
//   9 QueryLabel  the query's label (the seed's for L, S, C and D)
//  10 TargetLabel the seed's label for H and R
//
// Writing: Create, then the Write* calls, then Close. Every Write* does
// nothing while no file is open, so a driver may call them unconditionally.
//
// Reading: FromFile loads a whole file into one buffer and cuts it in place;
// records are held as column arrays whose text fields point into that buffer
// (or into text the object owns, for records added with AppendRecord). They
// stay valid until Clear, the next FromFile or destruction.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "frame/myutils.h"
#include "search/searchhit.h"

// One record as its line holds it; numbers in brackets are field numbers.
struct VXRecord {
  char Type = 'S';                // [1]
  unsigned ClusterNr = 0;         // [2] 0 for "*"
  unsigned SeqLength = 0;         // [3] length, or cluster size for C and D
  float PctId = 0.0f;             // [4] percent; 0 for "*"
  char Strand = '*';              // [5]
  unsigned QueryStart = 0;        // [6]
  unsigned SeedStart = 0;         // [7]
  const char *Alignment = "*";    // [8] compressed path, "?" or "*"
  const char *QueryLabel = "";    // [9]
  const char *TargetLabel = "*";  // [10]
};

class VXFile {
 public:
  VXFile() = default;
  ~VXFile();
  VXFile(const VXFile &) = delete;
  VXFile &operator=(const VXFile &) = delete;

  // ------------------------------------------------------------- writing

  // Creates FileName (fatal when it cannot be created) and writes the eight
  // header lines, the first one holding CmdLine (the run's command line as
  // the file records it). A hit at
  // or above HitFractId (--id) is written as H, any other as R.
  void Create(const std::string &FileName, double HitFractId, const std::string &CmdLine);

  bool IsOpen() const { return m_File != nullptr; }

  // L line: a library seed, written just before its first hit.
  void WriteLibSeed(unsigned ClusterNr, unsigned Length, const char *Label);

  // S line: a query that became a new seed.
  void WriteNewSeed(unsigned ClusterNr, unsigned Length, const char *Label);

  // N line: with --libonly, a query without hit.
  void WriteNoHit(unsigned Length, const char *Label);

  // H line when Hit.FractId reaches the identity given to Create, R line
  // otherwise. The cluster number is
  // Hit.SeedIndex; the path (uncompressed M/D/I text) is written compressed,
  // or as "?" when it is empty or "?".
  void WriteHit(const SearchHit &Hit);

  // C line for a new cluster: no identity when Size < 2, else the average
  // identity of the members (AvgFractId, a fraction) in percent.
  void WriteNewCluster(unsigned ClusterNr, unsigned Size, const char *Label, double AvgFractId);

  // D line for a library cluster; nothing unless Size > 1.
  void WriteLibCluster(unsigned ClusterNr, unsigned Size, const char *Label, double AvgFractId);

  // Closes the file; fatal when any write to it failed.
  void Close();

  // ------------------------------------------------------------- reading

  // Drops any records and buffer and closes any open file, then reads the
  // whole file, parses every record in place and sorts (Sort). Fatal:
  // "VXFile::FromFile, off_t overflow" for a file of 4 GiB or more, and
  // "Error in '<file>', line <n>: not enough fields" / "type '<t>'" /
  // "strand '<s>'" for a bad line (a dump of the line goes to the log first).
  // A carriage return before a line feed is not part of the line.
  void FromFile(const std::string &FileName);

  // Closes any open file and drops every record and the buffer.
  void Clear();

  unsigned GetRecordCount() const { return SIZE(m_Types); }

  // Record RecIndex in file (or append) order.
  VXRecord GetRecord(unsigned RecIndex) const;

  // Record positions in sorted order, filled by Sort.
  const std::vector<unsigned> &GetOrder() const { return m_Order; }

  // Adds a record, copying its three texts; Order is left as it is (call
  // Sort when all records are in).
  void AppendRecord(const VXRecord &Rec);

  // Replaces the target label of record RecIndex by a copy of Label.
  void SetTargetLabel(unsigned RecIndex, const char *Label);

  // Fills Order: cluster number ascending, then type letter descending
  // (S, R, N, L, H, D, C), then identity ascending. Ties keep no set order.
  void Sort();

  // Creates FileName, writes the header and every record in Order, closes.
  // A record type other than L, S, H, R, N, C, D is fatal
  // ("VXFile::ToFile, Invalid rec type '<c>'"), found before the file is
  // created. A D record of size below 2 is not written.
  void ToFile(const std::string &FileName, const std::string &CmdLine);

  // Every record in Order to the log, one line each (debugging).
  void LogMe() const;

 private:
  FILE *m_File = nullptr;
  double m_HitFractId = 0.0;        // least identity of an H line
  std::string m_FileName;           // of the file being written
  byte *m_Buffer = nullptr;         // whole file read by FromFile; owned
  std::deque<std::string> m_Texts;  // texts of appended records; stable addresses

  std::vector<char> m_Types;
  std::vector<float> m_PctIds;
  std::vector<const char *> m_QueryLabels;
  std::vector<const char *> m_TargetLabels;
  std::vector<unsigned> m_ClusterNrs;
  std::vector<const char *> m_Alignments;
  std::vector<unsigned> m_SeqLengths;
  std::vector<unsigned> m_Order;
  std::vector<char> m_Strands;
  std::vector<unsigned> m_QueryStarts;
  std::vector<unsigned> m_SeedStarts;

  const char *SaveText(const char *s);
  void WriteHeader(const std::string &CmdLine);
  void WriteRecordLine(const VXRecord &Rec);
  void ParseBuffer(const std::string &FileName, unsigned FileSize);
  void ParseLine(const std::string &FileName, unsigned LineNr, char *Line, char *LineEnd,
                 bool Terminated);
};
