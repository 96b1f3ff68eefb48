#include "seqs/sfasta.h"

#include <cstdlib>
#include <cstring>

SFasta::SFasta(unsigned WindowBytes, unsigned FirstRoom)
    : m_WindowBytes(WindowBytes), m_FirstRoom(FirstRoom > 0 ? FirstRoom : 1) {}

SFasta::~SFasta() { Close(); }

void SFasta::Close() {
  free(m_Buffer);
  m_Buffer = nullptr;
  m_In.Close();
  m_FileName.clear();
  m_FileSize = 0;
  m_FilePos = 0;
  m_BufferSize = 0;
  m_Room = 0;
  m_BufferOffset = 0;
  m_BufferBytes = 0;
  m_DataBytes = 0;
  m_AtEnd = false;
  m_Pending.clear();
  m_PendingPos = 0;
  m_Filled = false;
  m_Returned = false;
  m_NulWarned = false;
  m_Label = nullptr;
  m_SeqLength = 0;
}

void SFasta::Open(const std::string &FileName) {
  Close();
  m_FileName = FileName;
  m_In.Open(FileName);
  m_BufferSize = m_WindowBytes;
  m_Room = (m_BufferSize < m_FirstRoom ? m_BufferSize : m_FirstRoom);
  // One byte past the room tells whether the stream goes on; one more
  // terminates a last label that has no newline.
  m_Buffer = (byte *)mymalloc(m_Room + 2);
  m_FileSize = m_In.GetRawSize();
}

// Fills the room from the stream, one byte beyond it.
void SFasta::ReadMore() {
  if (m_AtEnd) return;
  const unsigned Want = m_Room + 1 - m_DataBytes;
  const unsigned Got = ReadText(m_Buffer + m_DataBytes, Want);
  m_DataBytes += Got;
  m_AtEnd = (Got < Want);
}

void SFasta::FillCache() {
  // The window is about to be overwritten: the last record's label goes.
  m_Label = nullptr;
  m_SeqLength = 0;

  // The start of the record cut off at the end of the last window moves to
  // the front; the stream fills the rest.
  const unsigned Carry = m_DataBytes - m_BufferBytes;
  memmove(m_Buffer, m_Buffer + m_BufferBytes, Carry);
  m_DataBytes = Carry;
  ReadMore();
  m_BufferOffset = 0;
  if (m_DataBytes == 0) {
    m_BufferBytes = 0;
    return;
  }
  asserta(m_DataBytes <= m_Room + 1, "sfasta", 189);

  const bool First = !m_Filled;
  m_Filled = true;
  if (m_Buffer[0] != '>') {
    if (First)
      Die("Input is not FASTA file");
    Die("SFasta::FillCache() failed, expected '>'");
  }

  for (;;) {
    if (m_DataBytes <= m_Room) {
      m_BufferBytes = m_DataBytes;
      m_FilePos += m_DataBytes;
      return;
    }

    // Keep whole records only: cut before the last '>' of the room that
    // begins a line. A '>' inside a label (merged headers often hold one)
    // is not a record start, and a label always ends with a newline, so a
    // '>' right after a newline always is.
    unsigned Pos = m_Room - 1;
    while (Pos > 0 && !(m_Buffer[Pos] == '>' && m_Buffer[Pos - 1] == '\n'))
      --Pos;
    if (Pos > 0) {
      const byte *ptr = m_Buffer + Pos;
      asserta(*ptr == '>', "sfasta", 242);
      m_BufferBytes = Pos;
      m_FilePos += Pos;
      return;
    }
    if (m_Room == m_BufferSize) {
      LogMe();
      Die("Sequence too long (pos=%u, bytes=%u)", unsigned(m_FilePos), m_BufferSize);
    }

    // One record fills the room: twice the room, up to the window.
    const unsigned Room = (m_Room <= m_BufferSize / 2 ? 2 * m_Room : m_BufferSize);
    byte *Buffer = (byte *)mymalloc(Room + 2);
    memcpy(Buffer, m_Buffer, m_DataBytes);
    free(m_Buffer);
    m_Buffer = Buffer;
    m_Room = Room;
    ReadMore();
  }
}

const byte *SFasta::GetNextSeq() {
  if (m_Buffer == nullptr)
    return nullptr;
  if (m_BufferOffset == m_BufferBytes) {
    FillCache();
    if (m_BufferBytes == 0) {
      m_Label = nullptr;
      m_SeqLength = 0;
      return nullptr;
    }
  }
  m_Returned = true;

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
  // A NUL would end the label where it stands: NULs are squeezed out.
  char *LabelEnd = (char *)LineEnd;
  if (memchr(Label, 0, size_t(LabelEnd - Label)) != nullptr) {
    char *w = Label;
    for (const char *r = Label; r < LabelEnd; ++r)
      if (*r != 0) *w++ = *r;
    LabelEnd = w;
    *LabelEnd = 0;
    if (!m_NulWarned) WarnLabelNul(Label, m_FileName);
    m_NulWarned = true;
  }
  *LineEnd = 0;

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

namespace {

const unsigned MIN_SAMPLE_LETTERS = 256;

// Counts the letters of the records that begin at p, record by record, until
// more than MIN_SAMPLE_LETTERS were seen. Returns where it stopped: at the
// start of the first record not counted, or at the start of a record that
// does not end before End (unless AtEnd, when the data ends it).
const byte *CountSample(const byte *p, const byte *End, bool AtEnd, unsigned &Total, unsigned &NucleoCount) {
  while (p < End && Total <= MIN_SAMPLE_LETTERS) {
    const byte *LineEnd = (const byte *)memchr(p, '\n', size_t(End - p));
    if (LineEnd == nullptr)
      return AtEnd ? End : p;
    const byte *RecEnd = (const byte *)memchr(LineEnd, '>', size_t(End - LineEnd));
    if (RecEnd == nullptr) {
      if (!AtEnd)
        return p;
      RecEnd = End;
    }
    for (const byte *q = LineEnd + 1; q < RecEnd; ++q) {
      const byte c = *q;
      if (IsFastaWhite(c))
        continue;
      ++Total;
      NucleoCount += IsNucleoLetter(c);
    }
    p = RecEnd;
  }
  return p;
}

} // namespace

unsigned SFasta::ReadText(byte *Buffer, unsigned Bytes) {
  unsigned Done = 0;
  if (m_PendingPos < m_Pending.size()) {
    const size_t Rest = m_Pending.size() - m_PendingPos;
    Done = unsigned(Rest < Bytes ? Rest : Bytes);
    memcpy(Buffer, m_Pending.data() + m_PendingPos, Done);
    m_PendingPos += Done;
    if (m_PendingPos == m_Pending.size()) {
      m_Pending.clear();
      m_PendingPos = 0;
    }
  }
  if (Done < Bytes)
    Done += m_In.Read(Buffer + Done, Bytes - Done);
  return Done;
}

double SFasta::GetNucleoShare() {
  if (m_Returned)
    Die("SFasta::IsNucleo, not at BOF");
  if (m_Buffer == nullptr)
    return 1.0;
  if (!m_Filled)
    FillCache();

  // The records of the first window are counted where they are, without
  // changing them.
  unsigned Total = 0;
  unsigned NucleoCount = 0;
  CountSample(m_Buffer, m_Buffer + m_BufferBytes, true, Total, NucleoCount);

  // Too few letters there: the records after the window are read ahead into
  // m_Pending, which the next windows take before the stream.
  if (Total <= MIN_SAMPLE_LETTERS && !(m_AtEnd && m_DataBytes == m_BufferBytes)) {
    std::string Ahead((const char *)m_Buffer + m_BufferBytes, m_DataBytes - m_BufferBytes);
    size_t ScanPos = 0;
    bool AtEnd = m_AtEnd;
    for (;;) {
      const byte *Begin = (const byte *)Ahead.data();
      const byte *Stop = CountSample(Begin + ScanPos, Begin + Ahead.size(), AtEnd, Total, NucleoCount);
      ScanPos = size_t(Stop - Begin);
      if (Total > MIN_SAMPLE_LETTERS || AtEnd)
        break;
      const unsigned Chunk = 64u * 1024u;
      const size_t Old = Ahead.size();
      Ahead.resize(Old + Chunk);
      const unsigned Got = m_In.Read((byte *)&Ahead[Old], Chunk);
      Ahead.resize(Old + Got);
      m_Pending.append(Ahead, Old, Got);
      AtEnd = (Got < Chunk);
    }
    m_AtEnd = false;
  }

  if (Total == 0)
    return 1.0;
  return double(NucleoCount) / double(Total);
}

double SFasta::GetPctDone() const {
  if (m_FilePos == 0 || m_FileSize == 0)
    return 0.0;
  const uint64 Done = m_FilePos - m_BufferBytes + m_BufferOffset;
  if (m_In.IsPlainFile()) {
    // Line ends made one byte (CR LF) shorten the text: the share is of the
    // text the file holds, as far as it is known.
    const uint64 Raw = m_In.GetRawBytesRead(), Out = m_In.GetBytesOut();
    const uint64 Dropped = (Raw > Out ? Raw - Out : 0);
    const uint64 Text = (m_FileSize > Dropped ? m_FileSize - Dropped : 0);
    return Text == 0 ? 100.0 : double(Done) * 100.0 / double(Text);
  }
  // Compressed or FASTQ: the share of the text handed out so far that the
  // reader has used, applied to the file bytes consumed so far.
  const double Out = double(m_In.GetBytesOut());
  const double Used = (Out > 0 ? double(Done) / Out : 0.0);
  return Used * double(m_In.GetRawBytesRead()) * 100.0 / double(m_FileSize);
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
