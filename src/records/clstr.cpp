#include "records/clstr.h"
#include "frame/outfiles.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/myutils.h"

namespace {

// ---------------------------------------------------------------- writing

// Seed records carry "*" as strand; the alphabet shows in the hits instead.
const char *GetSeedUnit(const VXFile &VX) {
  const unsigned N = VX.GetRecordCount();
  for (unsigned i = 0; i < N; ++i) {
    VXRecord Rec = VX.GetRecord(i);
    if (Rec.Type == 'H' || Rec.Type == 'R') return Rec.Strand == '.' ? "aa, " : "nt, ";
  }
  return "nt, ";
}

// A hit's own strand decides; a seed without one takes SeedUnit.
const char *GetUnit(char Strand, bool IsSeed, const char *SeedUnit) {
  if (Strand == '.') return "aa, ";
  if (Strand == '+' || Strand == '-' || !IsSeed) return "nt, ";
  return SeedUnit;
}

// ---------------------------------------------------------------- reading

struct Span {
  size_t Start;
  size_t End;
};

// Fields separated by runs of white space, as positions in Line.
void GetFields(const std::string &Line, std::vector<Span> &Fields) {
  Fields.clear();
  const size_t n = Line.size();
  size_t i = 0;
  for (;;) {
    while (i < n && isspace((unsigned char)Line[i])) ++i;
    if (i == n) break;
    size_t Start = i;
    while (i < n && !isspace((unsigned char)Line[i])) ++i;
    Fields.push_back(Span{Start, i});
  }
}

// The number after the first nine characters (">Cluster "), read as a C
// integer is: leading white space and a sign allowed. False when there is
// no number there.
bool GetHeaderNr(const std::string &Line, unsigned &Nr) {
  if (Line.size() < 10) return false;
  const char *s = Line.c_str() + 9;
  while (isspace((unsigned char)*s)) ++s;
  if (*s == '+' || *s == '-') ++s;
  if (!isdigit((unsigned char)*s)) return false;
  Nr = unsigned(strtol(Line.c_str() + 9, nullptr, 10));
  return true;
}

bool EndsWithDots(const std::string &s) {
  return s.size() >= 4 && s.compare(s.size() - 3, 3, "...") == 0;
}

// The label of a member line: see ReadClstr in the header.
std::string GetLabel(const std::string &Line, const std::vector<Span> &Fields, bool IsSeed) {
  const unsigned FieldCount = SIZE(Fields);
  const unsigned Expected = IsSeed ? 4 : 5;
  const unsigned Tail = IsSeed ? 1 : 2;
  const size_t LabelStart = Fields[2].Start + 1;  // after ">"
  if (FieldCount < Expected) return Line.substr(LabelStart, Fields[2].End - LabelStart);

  size_t LabelEnd = Fields[FieldCount - Tail].Start;
  while (LabelEnd > LabelStart && isspace((unsigned char)Line[LabelEnd - 1])) --LabelEnd;
  std::string Label = Line.substr(LabelStart, LabelEnd - LabelStart);
  if (EndsWithDots(Label))
    Label.resize(Label.size() - 3);
  else if (FieldCount == Expected)
    Die("Missing ... in id '%s'", Label.c_str());
  return Label;
}

// Identity field of a member line, "+/97.40%" or "88%": strand and the whole
// part of the percentage.
void ParseIdentity(const std::string &Text, char &Strand, float &PctId) {
  const char *s = Text.c_str();
  Strand = '.';
  if (*s == '+' || *s == '-') {
    Strand = *s++;
    if (*s == '/') ++s;
  }
  PctId = float(strtol(s, nullptr, 10));
}

// A listing begins with a cluster header ('>'), blank lines aside: a file
// that does not (a binary file, one long line) is refused before it is
// read on. The first megabyte is enough to tell.
void CheckStart(FILE *f, const std::string &FileName) {
  const unsigned MAX_BLANK = 1u << 20;
  int c = EOF;
  unsigned Blank = 0;
  while ((c = getc_unlocked(f)) == '\n' || c == '\r')
    if (++Blank > MAX_BLANK) break;
  if (c != EOF && c != '>')
    Die("Invalid .clstr file, didn't start with >Cluster. ('%s' starts with \"%s\")",
        FileName.c_str(), ShowText(std::string(1, char(c))).c_str());
  if (c == EOF && ferror(f)) Die("Cannot read %s, errno=%d", FileName.c_str(), errno);
  SetStdioFilePos(f, 0);
}

}  // namespace

void ToClstr(const VXFile &VX, const std::string &FileName) {
  FILE *f = CreateOutputFile(FileName);
  const char *SeedUnit = GetSeedUnit(VX);
  const std::vector<unsigned> &Order = VX.GetOrder();
  const unsigned N = SIZE(Order);
  bool HaveHeader = false;
  unsigned HeaderClusterNr = 0;
  unsigned MemberPos = 0;
  for (unsigned k = 0; k < N; ++k) {
    ProgressStep(k, N, "Writing %s", FileName.c_str());
    VXRecord Rec = VX.GetRecord(Order[k]);
    bool IsSeed = (Rec.Type == 'S' || Rec.Type == 'L');
    if (!IsSeed && Rec.Type != 'H') continue;

    // A member never goes under the header of another cluster.
    if (IsSeed || !HaveHeader || Rec.ClusterNr != HeaderClusterNr) {
      fprintf(f, ">Cluster %u\n", Rec.ClusterNr);
      HaveHeader = true;
      HeaderClusterNr = Rec.ClusterNr;
      MemberPos = 0;
    }
    fprintf(f, "%-8u%u%s>%s...", MemberPos, Rec.SeqLength, GetUnit(Rec.Strand, IsSeed, SeedUnit),
            Rec.QueryLabel);
    if (IsSeed)
      fputs(" *\n", f);
    else if (Rec.Strand == '.')
      fprintf(f, " at %.0f%%\n", Rec.PctId);
    else
      fprintf(f, " at %c/%.0f%%\n", Rec.Strand, Rec.PctId);
    ++MemberPos;
  }
  CloseOutputFile(f, FileName);
}

void ReadClstr(const std::string &FileName, VXFile &VX) {
  VX.Clear();
  FILE *f = OpenStdioFile(FileName);
  const uint64 Size = GetFileSize(f);
  CheckStart(f, FileName);

  // Progress counts in units that fit 32 bits.
  unsigned Shift = 0;
  while ((Size >> Shift) > uint64(UINT32_MAX)) ++Shift;
  const unsigned StepTotal = unsigned(Size >> Shift);
  if (StepTotal > 0) ProgressStep(0, StepTotal, "Processing");

  unsigned ClusterCount = 0;
  bool Warned = false;
  std::vector<const char *> SeedLabels;  // per cluster, of its first seed line
  std::vector<unsigned> HitRecs;
  std::vector<Span> Fields;
  std::string Line;
  uint64 Pos = 0;  // bytes read so far (carriage returns aside)
  while (ReadLineStdioFile(f, Line)) {
    Pos += Line.size() + 1;
    unsigned Step = unsigned(Pos >> Shift);
    if (Step > 0 && Step + 1 < StepTotal)
      ProgressStep(Step, StepTotal, "%u clusters", ClusterCount);
    if (Line.empty()) continue;

    if (Line[0] == '>') {
      unsigned Nr = 0;
      if (!GetHeaderNr(Line, Nr)) Die("Invalid cluster header '%s'", ShowText(Line).c_str());
      if (Nr != ClusterCount && !Warned) {
        Warning("Expected Cluster %u, got '%s'", ClusterCount, ShowText(Line).c_str());
        Warned = true;
      }
      ++ClusterCount;
      SeedLabels.push_back(nullptr);
      continue;
    }

    const char Last = Line.back();
    if (Last != '*' && Last != '%')
      Die("Invalid line (doesn't end in '%%' or '*') '%s'", ShowText(Line).c_str());
    GetFields(Line, Fields);
    if (SIZE(Fields) < 3)
      Die("Invalid line has %u fields: '%s'", SIZE(Fields), ShowText(Line).c_str());
    const bool IsSeed = (Last == '*');
    unsigned Length = unsigned(strtoul(Line.c_str() + Fields[1].Start, nullptr, 10));
    std::string Label = GetLabel(Line, Fields, IsSeed);
    if (ClusterCount == 0) Die("Invalid .clstr file, didn't start with >Cluster.");

    VXRecord Rec;
    Rec.ClusterNr = ClusterCount - 1;
    Rec.SeqLength = Length;
    Rec.Alignment = "?";
    Rec.Strand = '.';
    Rec.QueryLabel = Label.c_str();
    if (IsSeed) {
      Rec.Type = 'S';
      Rec.PctId = 0.0f;
    } else {
      Rec.Type = 'H';
      const Span &Id = Fields.back();
      ParseIdentity(Line.substr(Id.Start, Id.End - Id.Start - 1), Rec.Strand, Rec.PctId);
    }
    unsigned RecIndex = VX.GetRecordCount();
    VX.AppendRecord(Rec);
    if (IsSeed) {
      if (SeedLabels.back() == nullptr) SeedLabels.back() = VX.GetRecord(RecIndex).QueryLabel;
    } else {
      HitRecs.push_back(RecIndex);
    }
  }
  // With a one-byte listing the first step has already closed its level, so
  // this step opens and closes one of its own.
  if (StepTotal > 0) ProgressStep(StepTotal - 1, StepTotal, "%u clusters", ClusterCount);
  CloseStdioFile(f);

  // The seed may be listed anywhere in its cluster, so hits learn their
  // target only once the whole listing is read.
  for (unsigned RecIndex : HitRecs) {
    const char *Seed = SeedLabels[VX.GetRecord(RecIndex).ClusterNr];
    VX.SetTargetLabel(RecIndex, Seed != nullptr ? Seed : "*");
  }
  VX.Sort();
}
