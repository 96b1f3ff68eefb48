#include "seqs/sfasta.h"

#include "seqs/inputcheck.h"

#include <cstdlib>
#include <cstring>

SFasta::SFasta(unsigned WindowBytes) : m_WindowBytes(WindowBytes) {}

SFasta::~SFasta() { Close(); }

void SFasta::Close() {
  free(m_Buffer);
  m_Buffer = nullptr;
  CloseStdioFile(m_File);
  m_File = nullptr;
  m_FileName.clear();
  m_FileSize = 0;
  m_FilePos = 0;
  m_BufferSize = 0;
  m_BufferOffset = 0;
  m_BufferBytes = 0;
  m_Label = nullptr;
  m_SeqLength = 0;
}

void SFasta::Open(const std::string &FileName) {
  Close();
  m_FileName = FileName;
  DieIfDirectory(FileName);
  m_File = OpenStdioFile(FileName);
  m_BufferSize = m_WindowBytes;
  // One spare byte past the window terminates a last label that has no
  // newline.
  m_Buffer = (byte *)mymalloc(m_BufferSize + 1);
  m_FileSize = ::GetFileSize(m_File);
}

void SFasta::FillCache() {
  // The window is about to be overwritten: the last record's label goes.
  m_Label = nullptr;
  m_SeqLength = 0;

  asserta(m_FilePos < m_FileSize, "sfasta", 176);
  const uint64 Rest = m_FileSize - m_FilePos;
  const unsigned BytesToRead = (Rest < m_BufferSize ? unsigned(Rest) : m_BufferSize);
  asserta(BytesToRead > 0, "sfasta", 189);
  asserta(BytesToRead <= m_BufferSize, "sfasta", 190);

  ReadStdioFile(m_File, m_FilePos, m_Buffer, BytesToRead);
  if (m_Buffer[0] != '>') {
    if (m_FilePos == 0)
      Die("Input is not FASTA file");
    Die("SFasta::FillCache() failed, expected '>'");
  }
  m_BufferOffset = 0;

  if (Rest <= m_BufferSize) {
    m_BufferBytes = BytesToRead;
    m_FilePos += BytesToRead;
    return;
  }

  // Keep whole records only: cut before the last '>' that begins a line.
  // A '>' inside a label (merged headers often hold one) is not a record
  // start, and a label always ends with a newline, so a '>' right after a
  // newline always is.
  unsigned Pos = BytesToRead - 1;
  while (Pos > 0 && !(m_Buffer[Pos] == '>' && m_Buffer[Pos - 1] == '\n'))
    --Pos;
  if (Pos == 0) {
    LogMe();
    Die("Sequence too long (pos=%u, bytes=%u)", unsigned(m_FilePos), BytesToRead);
  }
  const byte *ptr = m_Buffer + Pos;
  asserta(*ptr == '>', "sfasta", 242);
  m_BufferBytes = Pos;
  m_FilePos += Pos;
}

const byte *SFasta::GetNextSeq() {
  if (m_BufferOffset == m_BufferBytes) {
    if (m_FilePos == m_FileSize) {
      m_Label = nullptr;
      m_SeqLength = 0;
      return nullptr;
    }
    FillCache();
  }

  StartTimer(TIMER_GetNextSeq);
  asserta(m_Buffer[m_BufferOffset] == '>', "sfasta", 72);

  byte *const End = m_Buffer + m_BufferBytes;
  char *const Label = (char *)(m_Buffer + m_BufferOffset + 1);

  // The label line. Without a newline the label runs to the end of the data
  // and the record has no letters; the spare byte after the window keeps the
  // terminator inside the allocation.
  byte *LineEnd = (byte *)memchr(Label, '\n', size_t(End - (byte *)Label));
  byte *Letters = End;
  if (LineEnd == nullptr)
    LineEnd = End;
  else
    Letters = LineEnd + 1;
  *LineEnd = 0;

  char *const LabelEnd = (char *)LineEnd;
  if (opt_trunclabels) {
    for (char *p = Label; p < LabelEnd; ++p) {
      if (IsFastaWhite(byte(*p))) {
        *p = 0;
        break;
      }
    }
  } else {
    char *Tab = (char *)memchr(Label, '\t', size_t(LabelEnd - Label));
    if (Tab != nullptr)
      *Tab = ' ';
    if (LabelEnd > Label && LabelEnd[-1] == '\r')
      LabelEnd[-1] = 0;
  }

  // The letters run to the next '>' or the end of the data. White space is
  // squeezed out by moving each letter down to the next free place.
  byte *RecEnd = (byte *)memchr(Letters, '>', size_t(End - Letters));
  if (RecEnd == nullptr)
    RecEnd = End;
  byte *w = Letters;
  for (const byte *r = Letters; r < RecEnd; ++r) {
    const byte c = *r;
    *w = c;
    w += !IsFastaWhite(c);
  }

  m_BufferOffset = unsigned(RecEnd - m_Buffer);
  m_Label = Label;
  m_SeqLength = unsigned(w - Letters);
  EndTimer(TIMER_GetNextSeq);
  return Letters;
}

bool SFasta::IsNucleo() {
  if (m_FilePos != 0)
    Die("SFasta::IsNucleo, not at BOF");

  const unsigned MIN_SAMPLE_LETTERS = 256;
  unsigned Total = 0;
  unsigned NucleoCount = 0;
  while (Total <= MIN_SAMPLE_LETTERS) {
    const byte *Seq = GetNextSeq();
    if (Seq == nullptr)
      break;
    const unsigned L = m_SeqLength;
    Total += L;
    for (unsigned i = 0; i < L; ++i)
      NucleoCount += IsNucleoLetter(Seq[i]);
  }

  // Back to the start: the next GetNextSeq reads the first window again.
  m_BufferOffset = 0;
  m_BufferBytes = 0;
  m_FilePos = 0;
  m_Label = nullptr;
  m_SeqLength = 0;

  if (Total == 0)
    return true;
  return double(NucleoCount) / double(Total) > 0.9;
}

double SFasta::GetPctDone() const {
  if (m_FilePos == 0 || m_FileSize == 0)
    return 0.0;
  const uint64 Done = m_FilePos - m_BufferBytes + m_BufferOffset;
  return double(Done) * 100.0 / double(m_FileSize);
}

void SFasta::LogMe() const {
  Log("\n");
  Log("SFasta::LogMe()\n");
  Log("FileName=%s\n", m_FileName.c_str());
  Log("FileSize=%u\n", unsigned(m_FileSize));
  Log("FilePos=%u\n", unsigned(m_FilePos));
  Log("BufferSize=%u\n", m_BufferSize);
  Log("BufferPos=%u\n", m_BufferOffset);
  Log("BufferBytes=%u\n", m_BufferBytes);
  if (m_Label == nullptr)
    Log("Label=NULL\n");
  else
    Log("Label=%s\n", m_Label);
  Log("SeqLength=%u\n", m_SeqLength);
}
