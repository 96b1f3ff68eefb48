#include "records/vxfile.h"
#include "frame/outfiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "align/comppath.h"

namespace {

const unsigned FIELD_COUNT = 10;

// A numeric field holds "*" (read as 0) or the whole field is the number:
// digits only for counts and positions, a finite decimal from 0 to 100 for
// the identity. False for anything else.
bool FieldToUnsigned(const char *s, unsigned &Value) {
  Value = 0;
  if (strcmp(s, "*") == 0) return true;
  if (*s == 0) return false;
  uint64 n = 0;
  for (; *s != 0; ++s) {
    if (*s < '0' || *s > '9') return false;
    n = n * 10 + unsigned(*s - '0');
    if (n > UINT32_MAX) return false;
  }
  Value = unsigned(n);
  return true;
}

bool FieldToPctId(const char *s, float &Value) {
  Value = 0;
  if (strcmp(s, "*") == 0) return true;
  if (*s == 0 || strspn(s, "0123456789.eE+-") != strlen(s)) return false;
  char *End = nullptr;
  const double x = strtod(s, &End);
  if (*End != 0 || !std::isfinite(x) || x < 0.0 || x > 100.0) return false;
  Value = float(x);
  return true;
}

bool IsKnownType(char Type) { return Type != 0 && strchr("LSHRNCD", Type) != nullptr; }

struct Field {
  char *Start;
  char *End;  // one past the last character
};

// The line as read, with each field end shown as "<n> ", then the fields
// one per line; written to the log before a parse error stops the run.
void LogBadLine(const Field *Fields, unsigned FieldCount) {
  std::string Text = "Line=<0>";
  for (unsigned k = 0; k < FieldCount; ++k) {
    Text.append(Fields[k].Start, Fields[k].End);
    Text += "<" + std::to_string(k + 1) + "> ";
  }
  Log("\n");
  Log("%s\n", Text.c_str());
  Log("Fields:\n");
  for (unsigned k = 0; k < FieldCount; ++k) {
    std::string s(Fields[k].Start, Fields[k].End);
    Log("[%u]='%s'\n", k, s.c_str());
  }
}

// Every line of a .vx file is a comment ('#') or a record (its type letter,
// then a tab): a file that does not begin so (a binary file) is refused
// before it is loaded.
void CheckStart(FILE *f, const std::string &FileName, uint64 Size) {
  if (Size == 0) return;
  char Head[2] = {0, 0};
  const unsigned n = unsigned(Size < 2 ? Size : 2);
  ReadStdioFile(f, 0, Head, n);
  if (Head[0] == '#' || (IsKnownType(Head[0]) && (n < 2 || Head[1] == '\t'))) return;
  Die("File '%s' is not a .vx file (expected '#' or a record line at its start, found \"%s\")",
      FileName.c_str(), ShowText(std::string(Head, n)).c_str());
}

}  // namespace

VXFile::~VXFile() { Clear(); }

// --------------------------------------------------------------- writing

void VXFile::Create(const std::string &FileName, double HitFractId, const std::string &CmdLine) {
  Close();
  m_HitFractId = HitFractId;
  m_File = CreateOutputFile(FileName);
  m_FileName = FileName;
  WriteHeader(CmdLine);
}

void VXFile::WriteHeader(const std::string &CmdLine) {
  FILE *f = m_File;
  fprintf(f, "# %s\n", CmdLine.c_str());
  fprintf(f, "# version=%s\n", g_Version);
  fputs("# Tab-separated fields:\n", f);
  fputs("# 1=Type, 2=ClusterNr, 3=SeqLength or ClusterSize, 4=PctId, 5=Strand, "
        "6=QueryStart, 7=SeedStart, 8=Alignment, 9=QueryLabel, 10=TargetLabel\n", f);
  fputs("# Record types (field 1): L=LibSeed, S=NewSeed, H=Hit, R=Reject, "
        "D=LibCluster, C=NewCluster, N=NoHit\n", f);
  fputs("# For C and D types, PctId is average id with seed.\n", f);
  fputs("# QueryStart and SeedStart are zero-based relative to start of sequence.\n", f);
  fputs("# If minus strand, SeedStart is relative to reverse-complemented seed.\n", f);
}

void VXFile::WriteLibSeed(unsigned ClusterNr, unsigned Length, const char *Label) {
  if (m_File == nullptr) return;
  fprintf(m_File, "L\t%u\t%u\t*\t*\t*\t*\t*\t%s\t*\n", ClusterNr, Length, Label);
}

void VXFile::WriteNewSeed(unsigned ClusterNr, unsigned Length, const char *Label) {
  if (m_File == nullptr) return;
  fprintf(m_File, "S\t%u\t%u\t*\t*\t*\t*\t*\t%s\t*\n", ClusterNr, Length, Label);
}

void VXFile::WriteNoHit(unsigned Length, const char *Label) {
  if (m_File == nullptr) return;
  fprintf(m_File, "N\t*\t%u\t*\t*\t*\t*\t*\t%s\t*\n", Length, Label);
}

void VXFile::WriteHit(const SearchHit &Hit) {
  if (m_File == nullptr) return;
  const char *Alignment = "?";
  if (!Hit.Path.empty() && Hit.Path != "?") Alignment = CompressPath(Hit.Path.c_str());
  char Type = (Hit.FractId >= m_HitFractId) ? 'H' : 'R';
  fprintf(m_File, "%c\t%u\t%u\t%.1f\t%c\t%u\t%u\t%s\t%s\t%s\n", Type, Hit.SeedIndex,
          Hit.QueryLength, Hit.FractId * 100.0, Hit.Strand, Hit.QueryStart, Hit.SeedStart,
          Alignment, Hit.QueryLabel != nullptr ? Hit.QueryLabel : "*",
          Hit.TargetLabel != nullptr ? Hit.TargetLabel : "*");
}

void VXFile::WriteNewCluster(unsigned ClusterNr, unsigned Size, const char *Label,
                             double AvgFractId) {
  if (m_File == nullptr) return;
  if (Size < 2)
    fprintf(m_File, "C\t%u\t%u\t*\t*\t*\t*\t*\t%s\t*\n", ClusterNr, Size, Label);
  else
    fprintf(m_File, "C\t%u\t%u\t%.1f\t*\t*\t*\t*\t%s\t*\n", ClusterNr, Size,
            AvgFractId * 100.0, Label);
}

void VXFile::WriteLibCluster(unsigned ClusterNr, unsigned Size, const char *Label,
                             double AvgFractId) {
  if (m_File == nullptr || Size < 2) return;
  fprintf(m_File, "D\t%u\t%u\t%.1f\t*\t*\t*\t*\t%s\t*\n", ClusterNr, Size,
          AvgFractId * 100.0, Label);
}

void VXFile::Close() {
  if (m_File == nullptr) return;
  FILE *f = m_File;
  m_File = nullptr;
  CloseOutputFile(f, m_FileName);
}

// Identities are written as stored (percent), not multiplied again.
void VXFile::WriteRecordLine(const VXRecord &Rec) {
  FILE *f = m_File;
  switch (Rec.Type) {
  case 'C':
    if (Rec.SeqLength < 2)
      fprintf(f, "C\t%u\t%u\t*\t*\t*\t*\t*\t%s\t*\n", Rec.ClusterNr, Rec.SeqLength,
              Rec.QueryLabel);
    else
      fprintf(f, "C\t%u\t%u\t%.1f\t*\t*\t*\t*\t%s\t*\n", Rec.ClusterNr, Rec.SeqLength,
              Rec.PctId, Rec.QueryLabel);
    break;
  case 'D':
    if (Rec.SeqLength > 1)
      fprintf(f, "D\t%u\t%u\t%.1f\t*\t*\t*\t*\t%s\t*\n", Rec.ClusterNr, Rec.SeqLength,
              Rec.PctId, Rec.QueryLabel);
    break;
  case 'H':
  case 'R':
    fprintf(f, "%c\t%u\t%u\t%.1f\t%c\t%u\t%u\t%s\t%s\t%s\n", Rec.Type, Rec.ClusterNr,
            Rec.SeqLength, Rec.PctId, Rec.Strand, Rec.QueryStart, Rec.SeedStart,
            Rec.Alignment, Rec.QueryLabel, Rec.TargetLabel);
    break;
  case 'L':
  case 'S':
    fprintf(f, "%c\t%u\t%u\t*\t*\t*\t*\t*\t%s\t*\n", Rec.Type, Rec.ClusterNr,
            Rec.SeqLength, Rec.QueryLabel);
    break;
  case 'N':
    fprintf(f, "N\t*\t%u\t*\t*\t*\t*\t*\t%s\t*\n", Rec.SeqLength, Rec.QueryLabel);
    break;
  default:
    Die("VXFile::ToFile, Invalid rec type '%c'", Rec.Type);
  }
}

// --------------------------------------------------------------- reading

void VXFile::Clear() {
  Close();
  free(m_Buffer);
  m_Buffer = nullptr;
  m_Texts.clear();
  m_Types.clear();
  m_PctIds.clear();
  m_QueryLabels.clear();
  m_TargetLabels.clear();
  m_ClusterNrs.clear();
  m_Alignments.clear();
  m_SeqLengths.clear();
  m_Order.clear();
  m_Strands.clear();
  m_QueryStarts.clear();
  m_SeedStarts.clear();
}

const char *VXFile::SaveText(const char *s) {
  // The placeholders need no copy of their own.
  if (strcmp(s, "*") == 0) return "*";
  if (strcmp(s, "?") == 0) return "?";
  m_Texts.emplace_back(s);
  return m_Texts.back().c_str();
}

VXRecord VXFile::GetRecord(unsigned RecIndex) const {
  asserta(RecIndex < SIZE(m_Types), "vxfile", __LINE__);
  VXRecord Rec;
  Rec.Type = m_Types[RecIndex];
  Rec.ClusterNr = m_ClusterNrs[RecIndex];
  Rec.SeqLength = m_SeqLengths[RecIndex];
  Rec.PctId = m_PctIds[RecIndex];
  Rec.Strand = m_Strands[RecIndex];
  Rec.QueryStart = m_QueryStarts[RecIndex];
  Rec.SeedStart = m_SeedStarts[RecIndex];
  Rec.Alignment = m_Alignments[RecIndex];
  Rec.QueryLabel = m_QueryLabels[RecIndex];
  Rec.TargetLabel = m_TargetLabels[RecIndex];
  return Rec;
}

void VXFile::AppendRecord(const VXRecord &Rec) {
  m_Types.push_back(Rec.Type);
  m_PctIds.push_back(Rec.PctId);
  m_QueryLabels.push_back(SaveText(Rec.QueryLabel));
  m_TargetLabels.push_back(SaveText(Rec.TargetLabel));
  m_ClusterNrs.push_back(Rec.ClusterNr);
  m_Alignments.push_back(SaveText(Rec.Alignment));
  m_SeqLengths.push_back(Rec.SeqLength);
  m_Strands.push_back(Rec.Strand);
  m_QueryStarts.push_back(Rec.QueryStart);
  m_SeedStarts.push_back(Rec.SeedStart);
}

void VXFile::SetTargetLabel(unsigned RecIndex, const char *Label) {
  asserta(RecIndex < SIZE(m_TargetLabels), "vxfile", __LINE__);
  m_TargetLabels[RecIndex] = SaveText(Label);
}

void VXFile::FromFile(const std::string &FileName) {
  Clear();

  // The size is checked before the read so that a file too big to index
  // is refused without first being loaded.
  FILE *f = OpenStdioFile(FileName);
  Progress("Reading %s\n", FileName.c_str());
  uint64 Size64 = GetFileSize(f);
  if (Size64 > uint64(UINT32_MAX)) Die("VXFile::FromFile, off_t overflow");
  CheckStart(f, FileName, Size64);
  CloseStdioFile(f);

  uint64 ReadSize = 0;
  m_Buffer = ReadAllStdioFile(FileName, ReadSize);
  if (ReadSize > uint64(UINT32_MAX)) Die("VXFile::FromFile, off_t overflow");
  unsigned FileSize = unsigned(ReadSize);
  Progress("%s bytes read", IntToStr(FileSize));
  // Lines end as in every text the program reads (LF, CR LF or a lone CR).
  bool AfterCR = false;
  FileSize = unsigned(NormalizeLineEnds(m_Buffer, FileSize, AfterCR));

  ParseBuffer(FileName, FileSize);
  Progress("Parsing done");
  Sort();
}

void VXFile::ParseBuffer(const std::string &FileName, unsigned FileSize) {
  char *Buffer = (char *)m_Buffer;
  char *BufferEnd = Buffer + FileSize;
  char *p = Buffer;
  unsigned LineNr = 0;
  while (p < BufferEnd) {
    ++LineNr;
    unsigned Pos = unsigned(p - Buffer);
    // The last step is drawn once, after the loop, so that the level closes
    // exactly once.
    if (Pos + 1 < FileSize) ProgressStep(Pos, FileSize, "Parsing");
    char *NewLine = (char *)memchr(p, '\n', size_t(BufferEnd - p));
    char *LineEnd = (NewLine != nullptr) ? NewLine : BufferEnd;
    if (*p != '#') ParseLine(FileName, LineNr, p, LineEnd, NewLine != nullptr);
    p = (NewLine != nullptr) ? NewLine + 1 : BufferEnd;
  }
  if (FileSize > 0) ProgressStep(FileSize - 1, FileSize, "Parsing");
}

// Cuts one record line in place. LineEnd is the line feed, or the end of the
// buffer for a last line without one (Terminated false).
void VXFile::ParseLine(const std::string &FileName, unsigned LineNr, char *Line,
                       char *LineEnd, bool Terminated) {
  // A carriage return before the line feed belongs to the line end.
  if (LineEnd > Line && LineEnd[-1] == '\r') {
    --LineEnd;
    Terminated = true;
  }

  Field Fields[FIELD_COUNT];
  unsigned FieldCount = 0;
  char *Start = Line;
  for (char *q = Line; q < LineEnd && FieldCount < FIELD_COUNT - 1; ++q) {
    if (*q == '\t') {
      Fields[FieldCount++] = Field{Start, q};
      Start = q + 1;
    }
  }
  // Field 10 runs to the line end and may hold further tabs.
  Fields[FieldCount++] = Field{Start, LineEnd};

  if (FieldCount < FIELD_COUNT) {
    LogBadLine(Fields, FieldCount);
    Die("Error in '%s', line %u: not enough fields", FileName.c_str(), LineNr);
  }
  if (Fields[0].End - Fields[0].Start != 1 || !IsKnownType(Fields[0].Start[0])) {
    LogBadLine(Fields, FieldCount);
    std::string s(Fields[0].Start, Fields[0].End);
    Die("Error in '%s', line %u: type '%s'", FileName.c_str(), LineNr, ShowText(s).c_str());
  }
  if (Fields[4].End - Fields[4].Start != 1 || Fields[4].Start[0] == 0 ||
      strchr("+-.*", Fields[4].Start[0]) == nullptr) {
    LogBadLine(Fields, FieldCount);
    std::string s(Fields[4].Start, Fields[4].End);
    Die("Error in '%s', line %u: strand '%s'", FileName.c_str(), LineNr, ShowText(s).c_str());
  }

  for (unsigned k = 0; k + 1 < FIELD_COUNT; ++k) *Fields[k].End = 0;
  const char *TargetLabel;
  if (Terminated) {
    *LineEnd = 0;
    TargetLabel = Fields[9].Start;
  } else {
    // Nothing follows the last byte of the buffer to end the text with, so
    // this one label gets a copy of its own.
    m_Texts.emplace_back(Fields[9].Start, Fields[9].End);
    TargetLabel = m_Texts.back().c_str();
  }

  // Every number is checked: a damaged file must not turn into plausible
  // clusters.
  static const char *const FIELD_NAMES[] = {"type", "cluster number", "length", "identity",
                                            "strand", "query start", "seed start"};
  unsigned Numbers[FIELD_COUNT] = {};
  float PctId = 0;
  for (unsigned k : {1u, 2u, 3u, 5u, 6u}) {
    const bool Ok = (k == 3) ? FieldToPctId(Fields[k].Start, PctId)
                             : FieldToUnsigned(Fields[k].Start, Numbers[k]);
    if (!Ok) {
      LogBadLine(Fields, FieldCount);
      std::string Text(Fields[k].Start, Fields[k].End);
      Die("Error in '%s', line %u: %s '%s'", FileName.c_str(), LineNr, FIELD_NAMES[k],
          ShowText(Text).c_str());
    }
  }

  m_Types.push_back(Fields[0].Start[0]);
  m_ClusterNrs.push_back(Numbers[1]);
  m_SeqLengths.push_back(Numbers[2]);
  m_PctIds.push_back(PctId);
  m_Strands.push_back(Fields[4].Start[0]);
  m_QueryStarts.push_back(Numbers[5]);
  m_SeedStarts.push_back(Numbers[6]);
  m_Alignments.push_back(Fields[7].Start);
  m_QueryLabels.push_back(Fields[8].Start);
  m_TargetLabels.push_back(TargetLabel);
}

void VXFile::Sort() {
  Progress("Sorting\n");
  const unsigned N = GetRecordCount();
  m_Order.resize(N);
  for (unsigned i = 0; i < N; ++i) m_Order[i] = i;
  std::sort(m_Order.begin(), m_Order.end(), [this](unsigned a, unsigned b) {
    if (m_ClusterNrs[a] != m_ClusterNrs[b]) return m_ClusterNrs[a] < m_ClusterNrs[b];
    if (m_Types[a] != m_Types[b]) return (unsigned char)m_Types[a] > (unsigned char)m_Types[b];
    // A damaged file may hold "nan": it sorts before every number, so that
    // the comparison stays a strict weak order.
    const float x = m_PctIds[a], y = m_PctIds[b];
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && !std::isnan(y);
    return x < y;
  });
  Progress("Sorting done\n");
}

void VXFile::ToFile(const std::string &FileName, const std::string &CmdLine) {
  // An unknown type stops the run before the output exists, so no cut
  // file is left behind.
  for (unsigned RecIndex : m_Order)
    if (!IsKnownType(m_Types[RecIndex]))
      Die("VXFile::ToFile, Invalid rec type '%c'", m_Types[RecIndex]);

  Create(FileName, m_HitFractId, CmdLine);  // records are copied as read: no hit decision
  const unsigned N = SIZE(m_Order);
  for (unsigned k = 0; k < N; ++k) {
    ProgressStep(k, N, "Writing %s", FileName.c_str());
    WriteRecordLine(GetRecord(m_Order[k]));
  }
  Close();
}

void VXFile::LogMe() const {
  Log("\n");
  Log("Type  Cluster     Size    PctId   Label (Path)\n");
  Log("----  -------  -------  -------  ------------\n");
  for (unsigned RecIndex : m_Order) {
    char Type = m_Types[RecIndex];
    Log("%4c", Type);
    Log("  %7u  ", m_ClusterNrs[RecIndex]);
    Log("  %7u", m_SeqLengths[RecIndex]);
    if (Type == 'H' || Type == 'R')
      Log("%7.1f  %s (%s)\n", m_PctIds[RecIndex], m_QueryLabels[RecIndex],
          m_Alignments[RecIndex]);
    else
      Log("%7.7s  %s\n", "*", m_QueryLabels[RecIndex]);
  }
}
