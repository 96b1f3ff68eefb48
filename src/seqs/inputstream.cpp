#include "seqs/inputstream.h"

#include "seqs/seqchars.h"
#include "frame/outfiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Compressed input is taken from the file in pieces of this size.
const unsigned IN_BUFFER_BYTES = 256u * 1024u;

// White space allowed before the first record start; the readers decide
// whether they take any.
const uint64 MAX_LEADING_WHITE = 1u << 20;

enum StartKind { START_RECORD, START_WHITE, START_OTHER };

// '<' begins the aligned-FASTA form that the whole-file reader takes.
StartKind GetStartKind(byte c) {
  if (c == '>' || c == '@' || c == '<') return START_RECORD;
  if (c == '\n' || c == '\r' || c == ' ' || c == '\t') return START_WHITE;
  return START_OTHER;
}

enum FastqState {
  FQ_UNDECIDED,      // nothing read yet: the first byte tells the form
  FQ_OFF,            // the data is not FASTQ
  FQ_RECORD_START,   // at the start of a line, before a record's '@'
  FQ_HEADER,         // in the header line (copied)
  FQ_LETTERS_START,  // at the start of a letter line or of the '+' line
  FQ_LETTERS,        // in a letter line (copied)
  FQ_PLUS,           // in the '+' line (dropped)
  FQ_QUALS,          // in the quality lines (dropped)
};

}  // namespace

InputStream::~InputStream() { Close(); }

void InputStream::Close() {
  if (m_Z != nullptr) {
    inflateEnd(m_Z);
    delete m_Z;
    m_Z = nullptr;
  }
  if (m_OwnFd && m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  m_OwnFd = false;
  free(m_In);
  m_In = nullptr;
  m_InSize = m_InPos = m_InEnd = 0;
  m_PeekPos = m_PeekEnd = 0;
  m_FileName.clear();
  m_Regular = m_Gzip = m_Fastq = m_RawEof = m_MemberDone = false;
  m_StartSeen = false;
  m_LeadingWhite = 0;
  m_RawSize = m_RawRead = m_BytesOut = 0;
  m_FqState = FQ_UNDECIDED;
  m_FqLine = m_FqRecordLine = 1;
  m_FqLetters = m_FqQuals = 0;
}

void InputStream::Open(const std::string &FileName) {
  Close();
  m_FileName = FileName;
  m_Text.Start(FileName);
  if (FileName == "-") {
    if (IsOwnDescriptorClosed(0)) Die("standard input is closed");
    m_Fd = 0;
  } else {
    m_Fd = open(FileName.c_str(), O_RDONLY);
    if (m_Fd < 0) {
      const int e = errno;
      if (e == EFBIG) Die("Cannot open '%s', file too big (off_t=%u bits)", FileName.c_str(), 64u);
      Die("Cannot open %s, errno=%d %s", FileName.c_str(), e, strerror(e));
    }
    m_OwnFd = true;
  }
  struct stat st;
  if (fstat(m_Fd, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      Die("Cannot open %s, errno=%d %s", FileName.c_str(), EISDIR, strerror(EISDIR));
    m_Regular = S_ISREG(st.st_mode);
    m_RawSize = uint64(st.st_size);
  }

  // The first two bytes tell gzip from text; they stay in m_Peek until used.
  while (m_PeekEnd < 2) {
    const unsigned n = RawRead(m_Peek + m_PeekEnd, 2 - m_PeekEnd);
    if (n == 0) {
      m_RawEof = true;
      break;
    }
    m_PeekEnd += n;
  }
  if (m_PeekEnd == 2 && m_Peek[0] == 0x1f && m_Peek[1] == 0x8b) {
    // Compressed input is taken from the file in pieces, through m_In.
    m_Gzip = true;
    m_InSize = IN_BUFFER_BYTES;
    m_In = (byte *)mymalloc(m_InSize);
    memcpy(m_In, m_Peek, 2);
    m_InEnd = 2;
    m_PeekEnd = 0;
    m_Z = new z_stream;
    memset(m_Z, 0, sizeof(*m_Z));
    // 15 + 16: a gzip header and trailer, any window size.
    if (inflateInit2(m_Z, 15 + 16) != Z_OK)
      Die("Cannot read %s, zlib initialisation failed", FileName.c_str());
  } else if (m_PeekEnd > 0) {
    // A plain regular file may be read by name from here on: its first byte
    // is checked now; white space leaves the check to Read.
    if (GetStartKind(m_Peek[0]) != START_WHITE) CheckStart(m_Peek, m_PeekEnd);
    m_Fastq = (m_Peek[0] == '@');
    m_FqState = (m_Fastq ? FQ_RECORD_START : FQ_OFF);
  }
}

unsigned InputStream::RawRead(byte *Buffer, unsigned Bytes) {
  for (;;) {
    const ssize_t n = read(m_Fd, Buffer, Bytes);
    if (n >= 0) {
      m_RawRead += uint64(n);
      return unsigned(n);
    }
    if (errno == EINTR) continue;
    const int e = errno;
    Die("Cannot read %s, errno=%d %s", m_FileName.c_str(), e, strerror(e));
  }
}

uint64 InputStream::GetRawBytesRead() const {
  return m_RawRead - (m_InEnd - m_InPos) - (m_PeekEnd - m_PeekPos);
}

// Appends file bytes to m_In (moving the unused ones to its start first);
// false when the file has no more.
bool InputStream::FillIn() {
  if (m_RawEof) return false;
  if (m_InPos == m_InEnd) m_InPos = m_InEnd = 0;
  if (m_InEnd == m_InSize) {
    memmove(m_In, m_In + m_InPos, m_InEnd - m_InPos);
    m_InEnd -= m_InPos;
    m_InPos = 0;
  }
  const unsigned n = RawRead(m_In + m_InEnd, m_InSize - m_InEnd);
  if (n == 0) {
    m_RawEof = true;
    return false;
  }
  m_InEnd += n;
  return true;
}

unsigned InputStream::Inflate(byte *Buffer, unsigned Bytes) {
  z_stream &z = *m_Z;
  z.next_out = Buffer;
  z.avail_out = Bytes;
  while (z.avail_out > 0) {
    if (m_InPos == m_InEnd && !FillIn()) {
      if (!m_MemberDone)
        Die("Cannot read %s, the gzip data ends early (truncated file?)", m_FileName.c_str());
      break;
    }
    if (m_MemberDone) {
      // More data after a member: the next member (bgzip writes many).
      inflateReset(&z);
      m_MemberDone = false;
    }
    z.next_in = m_In + m_InPos;
    z.avail_in = m_InEnd - m_InPos;
    const int rc = inflate(&z, Z_NO_FLUSH);
    m_InPos = m_InEnd - z.avail_in;
    if (rc == Z_STREAM_END)
      m_MemberDone = true;
    else if (rc != Z_OK)
      Die("Cannot read %s, the gzip data is corrupt (%s)", m_FileName.c_str(),
          z.msg != nullptr ? z.msg : "zlib error");
  }
  return Bytes - z.avail_out;
}

unsigned InputStream::DecodedRead(byte *Buffer, unsigned Bytes) {
  if (m_Gzip) return Inflate(Buffer, Bytes);
  if (m_PeekPos < m_PeekEnd) {
    const unsigned n = (m_PeekEnd - m_PeekPos < Bytes ? m_PeekEnd - m_PeekPos : Bytes);
    memcpy(Buffer, m_Peek + m_PeekPos, n);
    m_PeekPos += n;
    return n;
  }
  if (m_RawEof) return 0;
  const unsigned n = RawRead(Buffer, Bytes);
  if (n == 0) m_RawEof = true;
  return n;
}

unsigned InputStream::Read(byte *Buffer, unsigned Bytes) {
  if (m_Fd < 0) Die("InputStream::Read, not open");
  unsigned Done = 0;
  while (Done < Bytes) {
    unsigned n = DecodedRead(Buffer + Done, Bytes - Done);
    if (n == 0) {
      if (m_FqState != FQ_OFF) FastqEnd();
      break;
    }
    n = unsigned(m_Text.Normalize(Buffer + Done, n));
    if (n == 0) continue;  // a line feed that completed a CR LF
    if (!m_StartSeen) CheckStart(Buffer + Done, n);
    if (m_FqState == FQ_UNDECIDED) {
      m_Fastq = (Buffer[Done] == '@');
      m_FqState = (m_Fastq ? FQ_RECORD_START : FQ_OFF);
    }
    if (m_Fastq)
      n = FastqToFasta(Buffer + Done, n);
    else
      m_Text.Check(Buffer + Done, n);
    Done += n;
  }
  m_BytesOut += Done;
  return Done;
}

void InputStream::CheckStart(const byte *Data, unsigned Bytes) {
  for (unsigned i = 0; i < Bytes; ++i) {
    const StartKind Kind = GetStartKind(Data[i]);
    if (Kind == START_RECORD) {
      m_StartSeen = true;
      return;
    }
    if (Kind == START_OTHER)
      Die("File '%s' is not FASTA or FASTQ (expected '>' or '@' at its start, found \"%s\")",
          m_FileName.c_str(),
          ShowText(std::string((const char *)Data + i, Bytes - i < 16 ? Bytes - i : 16), 8).c_str());
    if (++m_LeadingWhite > MAX_LEADING_WHITE)
      Die("File '%s' is not FASTA or FASTQ (its first megabyte is white space, no record)",
          m_FileName.c_str());
  }
}

void InputStream::DieFastq(const char *What, uint64 Line) const {
  Die("Bad FASTQ record in %s at line %llu: %s", m_FileName.c_str(), (unsigned long long)Line,
      What);
}

// Rewrites FASTQ text as FASTA in place; the FASTA is never longer than the
// FASTQ it comes from. Returns the FASTA byte count.
unsigned InputStream::FastqToFasta(byte *Data, unsigned Bytes) {
  const byte *r = Data;
  const byte *const End = Data + Bytes;
  byte *w = Data;
  while (r < End) {
    const byte *NewLine = nullptr;
    const byte *Stop = End;
    switch (m_FqState) {
    case FQ_RECORD_START:
      // Blank lines between records are allowed.
      if (*r == '\n') {
        ++m_FqLine;
        ++r;
        break;
      }
      if (*r == '\r') {
        ++r;
        break;
      }
      if (*r != '@') DieFastq("expected '@' at the start of a record", m_FqLine);
      *w++ = '>';
      ++r;
      m_FqRecordLine = m_FqLine;
      m_FqLetters = 0;
      m_FqQuals = 0;
      m_FqState = FQ_HEADER;
      break;

    case FQ_HEADER:
      NewLine = (const byte *)memchr(r, '\n', size_t(End - r));
      Stop = (NewLine != nullptr ? NewLine + 1 : End);
      memmove(w, r, size_t(Stop - r));
      w += Stop - r;
      r = Stop;
      if (NewLine != nullptr) {
        ++m_FqLine;
        m_FqState = FQ_LETTERS_START;
      }
      break;

    case FQ_LETTERS_START:
      if (*r == '+') {
        ++r;
        m_FqState = FQ_PLUS;
        break;
      }
      m_FqState = FQ_LETTERS;
      break;

    case FQ_LETTERS:
      NewLine = (const byte *)memchr(r, '\n', size_t(End - r));
      Stop = (NewLine != nullptr ? NewLine + 1 : End);
      for (const byte *p = r; p < Stop; ++p) {
        const byte c = *p;
        *w++ = c;
        m_FqLetters += !IsFastaWhite(c);
      }
      r = Stop;
      if (NewLine != nullptr) {
        ++m_FqLine;
        m_FqState = FQ_LETTERS_START;
      }
      break;

    case FQ_PLUS:
      NewLine = (const byte *)memchr(r, '\n', size_t(End - r));
      if (NewLine == nullptr) {
        r = End;
        break;
      }
      r = NewLine + 1;
      ++m_FqLine;
      m_FqState = (m_FqLetters == 0 ? FQ_RECORD_START : FQ_QUALS);
      break;

    case FQ_QUALS:
      NewLine = (const byte *)memchr(r, '\n', size_t(End - r));
      Stop = (NewLine != nullptr ? NewLine : End);
      for (const byte *p = r; p < Stop; ++p) m_FqQuals += !IsFastaWhite(*p);
      if (m_FqQuals > m_FqLetters) DieFastq("more quality values than letters", m_FqLine);
      r = (NewLine != nullptr ? NewLine + 1 : End);
      if (NewLine != nullptr) {
        ++m_FqLine;
        if (m_FqQuals == m_FqLetters) m_FqState = FQ_RECORD_START;
      }
      break;

    default:
      Die("InputStream::FastqToFasta, state %d", m_FqState);
    }
  }
  return unsigned(w - Data);
}

// The end of the data must fall between records (or after the last quality
// line that has no newline).
void InputStream::FastqEnd() {
  switch (m_FqState) {
  case FQ_UNDECIDED:
  case FQ_OFF:
  case FQ_RECORD_START:
    return;
  case FQ_HEADER:
  case FQ_LETTERS_START:
  case FQ_LETTERS:
    DieFastq("the file ends before the record's '+' line", m_FqRecordLine);
  case FQ_PLUS:
    if (m_FqLetters == 0) return;
    DieFastq("the file ends before the record's quality line", m_FqRecordLine);
  case FQ_QUALS:
    if (m_FqQuals == m_FqLetters) return;
    DieFastq("fewer quality values than letters", m_FqRecordLine);
  default:
    Die("InputStream::FastqEnd, state %d", m_FqState);
  }
}
