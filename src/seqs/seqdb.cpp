#include "seqs/seqdb.h"

#include "seqs/fastatext.h"
#include "seqs/inputcheck.h"
#include "seqs/inputstream.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned FASTA_LINE_LENGTH = 80;

[[noreturn]] void DieEmptySeq(const std::string &FileName) {
  Die("Empty sequence in '%.32s'", FileName.c_str());
}

// The whole text of a stream (gzip, FASTQ, a pipe) in one buffer that
// doubles as it fills; more than 4 GiB is refused as for a plain file.
byte *ReadAllStream(InputStream &In, uint64 &Size) {
  uint64 Capacity = 1u << 20;
  byte *Buffer = (byte *)malloc(Capacity);
  Size = 0;
  for (;;) {
    if (Buffer == nullptr)
      Die("ReadAllStdioFile: failed to allocate %s", MemBytesToStr(double(Capacity)));
    const uint64 Room = Capacity - Size;
    const unsigned Want = unsigned(Room < (1u << 30) ? Room : (1u << 30));
    const unsigned Got = In.Read(Buffer + Size, Want);
    Size += Got;
    if (Got < Want)
      return Buffer;
    if (Size > uint64(UINT32_MAX))
      Die("SeqDB::FromFasta, off_t overflow");
    if (Size == Capacity) {
      Capacity *= 2;
      Buffer = (byte *)realloc(Buffer, Capacity);
    }
  }
}

} // namespace

SeqDB::~SeqDB() { Clear(); }

void SeqDB::Clear() {
  m_Labels.clear();
  m_Seqs.clear();
  m_Lengths.clear();
  free(m_Buffer);
  m_Buffer = nullptr;
}

const byte *SeqDB::GetSeq(unsigned SeqIndex) const {
  asserta(SeqIndex < SIZE(m_Seqs), "seqdb", 35);
  return m_Seqs[SeqIndex];
}

const char *SeqDB::GetLabel(unsigned SeqIndex) const {
  asserta(SeqIndex < SIZE(m_Labels), "seqdb", 41);
  return m_Labels[SeqIndex];
}

unsigned SeqDB::GetSeqLength(unsigned SeqIndex) const {
  asserta(SeqIndex < SIZE(m_Lengths), "seqdb", 53);
  return m_Lengths[SeqIndex];
}

void SeqDB::FromFasta(const std::string &FileName) {
  Clear();
  Progress("Reading %s\n", FileName.c_str());

  DieIfDirectory(FileName);
  // A file that cannot be opened is reported as the whole-file read reports it.
  if (FileName != "-" && access(FileName.c_str(), R_OK) != 0)
    Die("ReadAllStdioFile:Cannot open %s", FileName.c_str());
  uint64 FileSize = 0;
  InputStream In;
  In.Open(FileName);
  // Standard input is read as a stream even when it is a regular file: it
  // has no name to open again, and it is read from where it stands.
  if (In.IsPlainFile() && FileName != "-") {
    In.Close();
    // A file too big to index is refused before it is loaded, not after
    // gigabytes have been read for nothing.
    struct stat st;
    if (stat(FileName.c_str(), &st) == 0 && uint64(st.st_size) > uint64(UINT32_MAX))
      Die("SeqDB::FromFasta, off_t overflow");
    StartTimer(TIMER_ReadAllStdioFile);
    m_Buffer = ReadAllStdioFile(FileName, FileSize);
    EndTimer(TIMER_ReadAllStdioFile);
    FastaText Text;
    Text.Start(FileName);
    FileSize = Text.Normalize(m_Buffer, size_t(FileSize));
    Text.Check(m_Buffer, size_t(FileSize));
  } else {
    StartTimer(TIMER_ReadAllStdioFile);
    m_Buffer = ReadAllStream(In, FileSize);
    EndTimer(TIMER_ReadAllStdioFile);
  }
  ParseBuffer(FileName, FileSize);
}

void SeqDB::FromBuffer(byte *Buffer, uint64 Size, const std::string &Name) {
  Clear();
  m_Buffer = Buffer;
  ParseBuffer(Name, Size);
}

void SeqDB::ParseBuffer(const std::string &FileName, uint64 FileSize) {
  if (FileSize > uint64(UINT32_MAX))
    Die("SeqDB::FromFasta, off_t overflow");
  if (FileSize == 0)
    return;

  if (m_Buffer[0] != '>' && m_Buffer[0] != '<')
    Die("File '%s' is not FASTA or DFA format", FileName.c_str());

  Progress("Parsing sequence data\n");
  StartTimer(TIMER_ScanFasta);
  Parse(FileName, FileSize);
  EndTimer(TIMER_ScanFasta);
  Progress("%s sequences\n", IntToStr(GetSeqCount()));
}

// One pass, left to right. The write position never passes the read
// position, so labels and letters are compacted in place.
void SeqDB::Parse(const std::string &FileName, uint64 FileSize) {
  const bool TruncLabels = opt_trunclabels;
  const byte *r = m_Buffer;
  const byte *const End = m_Buffer + FileSize;
  byte *w = m_Buffer;

  enum { BEFORE_FIRST, IN_LABEL, IN_LETTERS } State = BEFORE_FIRST;
  byte *LabelStart = nullptr;
  const byte *SeqStart = nullptr;
  bool Cut = false;
  // The first few bytes ignored are named one by one, the rest counted.
  const unsigned MAX_BYTE_WARNINGS = 3;
  uint64 IgnoredBytes = 0;
  // A NUL would end the label where it stands: it is dropped, the first
  // label that held one named once.
  bool LabelNul = false, NulWarned = false;

  while (r < End) {
    const byte c = *r++;
    switch (State) {
    case BEFORE_FIRST:
      if (IsFastaWhite(c))
        break;
      if (c != '>') {
        if (c >= 33 && c <= 126)
          Die("Invalid sequence data, expected '>' but got '%c'", c);
        Die("Invalid sequence data, expected '>' but got non-printing byte 0x%02x", c);
      }
      LabelStart = w;
      Cut = false;
      State = IN_LABEL;
      break;

    case IN_LABEL:
      if (c == '\n' || c == '\r') {
        *w++ = 0;
        if (LabelNul && !NulWarned) {
          WarnLabelNul((const char *)LabelStart, FileName);
          NulWarned = true;
        }
        LabelNul = false;
        m_Labels.push_back((const char *)LabelStart);
        SeqStart = w;
        m_Seqs.push_back(SeqStart);
        State = IN_LETTERS;
      } else if (Cut)
        ;
      else if (c == 0)
        LabelNul = true;
      else if (TruncLabels && IsFastaWhite(c))
        Cut = true;
      else
        *w++ = (c == '\t' ? ' ' : c);
      break;

    case IN_LETTERS:
      if (IsPrintableLetter(c)) {
        // Letters are by far the most common bytes: a line that holds only
        // letters (before its newline or carriage return) moves at once.
        const byte *Line = r - 1;
        const byte *LineEnd = (const byte *)memchr(Line, '\n', size_t(End - Line));
        if (LineEnd == nullptr)
          LineEnd = End;
        if (LineEnd[-1] == '\r')
          --LineEnd;
        const size_t n = size_t(LineEnd - Line);
        if (AllPrintableLetters(Line, n)) {
          memmove(w, Line, n);
          w += n;
          r = LineEnd;
          break;
        }
        *w++ = c;
        while (r < End && IsPrintableLetter(*r))
          *w++ = *r++;
        break;
      }
      if (IsFastaWhite(c))
        break;
      if (c == '>') {
        const unsigned n = unsigned(w - SeqStart);
        if (n == 0)
          DieEmptySeq(FileName);
        m_Lengths.push_back(n);
        LabelStart = w;
        Cut = false;
        State = IN_LABEL;
        break;
      }
      if (++IgnoredBytes <= MAX_BYTE_WARNINGS)
        Warning("non-printing byte 0x%02x ignored in sequence", c);
      break;
    }
  }
  if (IgnoredBytes > MAX_BYTE_WARNINGS)
    Warning("%.0f non-printing bytes ignored in sequences of %s (the first %u shown above)",
            double(IgnoredBytes), FileName.c_str(), MAX_BYTE_WARNINGS);

  // A label line without newline at the very end leaves a record without
  // letters, as does a header followed by nothing.
  if (State != IN_LETTERS || w == SeqStart)
    DieEmptySeq(FileName);
  m_Lengths.push_back(unsigned(w - SeqStart));

  const byte *Ptr = w;
  const unsigned SeqCount = SIZE(m_Seqs);
  asserta(Ptr <= m_Buffer + FileSize, "seqdb", 164);
  asserta(SIZE(m_Labels) == SeqCount, "seqdb", 167);
  asserta(SIZE(m_Lengths) == SeqCount, "seqdb", 168);
}

void SeqDB::SeqToFasta(FILE *f, unsigned SeqIndex) const {
  asserta(SeqIndex < SIZE(m_Seqs), "seqdb", 192);
  const char *Label = m_Labels[SeqIndex];
  const byte *Seq = m_Seqs[SeqIndex];
  const unsigned L = m_Lengths[SeqIndex];

  WriteStdioFile(f, ">", 1);
  WriteStdioFile(f, Label, unsigned(strlen(Label)));
  WriteStdioFile(f, "\n", 1);
  for (unsigned Pos = 0; Pos < L; Pos += FASTA_LINE_LENGTH) {
    const unsigned n = (L - Pos < FASTA_LINE_LENGTH ? L - Pos : FASTA_LINE_LENGTH);
    WriteStdioFile(f, Seq + Pos, n);
    WriteStdioFile(f, "\n", 1);
  }
}

double SeqDB::GetNucleoShare() const {
  const unsigned MIN_SAMPLE_LETTERS = 256;
  uint64 Total = 0, NucleoCount = 0;
  for (unsigned i = 0; i < GetSeqCount() && Total <= MIN_SAMPLE_LETTERS; ++i) {
    const byte *Seq = m_Seqs[i];
    for (unsigned Pos = 0; Pos < m_Lengths[i]; ++Pos) NucleoCount += IsNucleoLetter(Seq[Pos]);
    Total += m_Lengths[i];
  }
  return Total == 0 ? 1.0 : double(NucleoCount) / double(Total);
}

bool SeqDB::IsNucleo() const {
  const unsigned SeqCount = GetSeqCount();
  if (SeqCount == 0)
    return true;

  const unsigned SAMPLE_COUNT = 100;
  const unsigned MIN_NUCLEO_HITS = 80;
  unsigned Hits = 0;
  for (unsigned i = 0; i < SAMPLE_COUNT; ++i) {
    const unsigned SeqIndex = unsigned(std::rand()) % SeqCount;
    const unsigned Pos = unsigned(std::rand()) % m_Lengths[SeqIndex];
    if (IsNucleoLetter(m_Seqs[SeqIndex][Pos]))
      ++Hits;
  }
  return Hits > MIN_NUCLEO_HITS;
}
