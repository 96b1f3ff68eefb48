// InputStream: the bytes of one sequence file, read front to back once.
//
// Three layers, each knowing only the one below:
//   - the file: a named file, or standard input for the name "-" (a pipe,
//     /dev/stdin and other files that cannot seek work as well: nothing is
//     read twice and nothing seeks);
//   - gzip: data starting with the gzip magic bytes (1f 8b) is inflated; a
//     file of several members (bgzip writes one per 64 kB block) is read
//     whole, member after member; the file name plays no part;
//   - FASTQ: data starting with '@' is turned into FASTA on the fly: "@label"
//     becomes ">label", the letter lines are kept as they are, the '+' line
//     and the qualities are dropped. Records may span several letter and
//     quality lines (the qualities end when they are as many as the letters).
//     A malformed record is fatal, naming the line of the file where it
//     breaks.
// Text that does not begin a record ('>' or '@', after white space only)
// within its first megabyte is refused at once, naming the file: a device
// such as /dev/zero or a binary file is never read on.
// Every line end (LF, CR LF or a lone CR) is handed out as one line feed,
// before the FASTQ layer, and FASTA text is checked for lines that start
// with '@' (FastaText). What callers see is therefore always FASTA text
// with LF line ends, byte for byte the FASTA that a plain file holding the
// same records would give.
//
// Progress is measured on the file itself: GetRawBytesRead counts the bytes
// taken from the file (compressed bytes for gzip), GetRawSize is the size of
// the file when it is a regular file and 0 when it is not known.
// Every error is fatal (Die).
#pragma once

#include "frame/myutils.h"
#include "seqs/fastatext.h"

#include <string>

struct z_stream_s;

class InputStream {
 public:
  InputStream() = default;
  ~InputStream();
  InputStream(const InputStream &) = delete;
  InputStream &operator=(const InputStream &) = delete;

  // Closes anything open, then opens FileName ("-" is standard input) and
  // looks at its first bytes to learn its form.
  void Open(const std::string &FileName);
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }

  // Reads up to Bytes bytes of FASTA text into Buffer; fewer only at the end
  // of the data. Returns the count, 0 at the end.
  unsigned Read(byte *Buffer, unsigned Bytes);

  // True for a regular file that is neither compressed nor FASTQ: its bytes
  // are the FASTA text itself, but for line ends, so a caller may read it by
  // other means (and then passes it through FastaText itself).
  bool IsPlainFile() const { return m_Regular && !m_Gzip && !m_Fastq; }
  bool IsGzip() const { return m_Gzip; }
  // A regular file, whose size is known.
  bool IsRegular() const { return m_Regular; }
  bool IsFastq() const { return m_Fastq; }

  // Size of the file, 0 when it is not a regular file.
  uint64 GetRawSize() const { return m_Regular ? m_RawSize : 0; }
  // Bytes of the file consumed so far.
  uint64 GetRawBytesRead() const;
  // Bytes of FASTA text handed out so far.
  uint64 GetBytesOut() const { return m_BytesOut; }

  const std::string &GetFileName() const { return m_FileName; }

 private:
  std::string m_FileName;
  int m_Fd = -1;
  bool m_OwnFd = false;
  bool m_Regular = false;
  bool m_Gzip = false;
  bool m_Fastq = false;
  bool m_RawEof = false;
  uint64 m_RawSize = 0;
  uint64 m_RawRead = 0;  // bytes taken from the file descriptor
  uint64 m_BytesOut = 0;

  // The first bytes of a file that is not compressed, looked at by Open and
  // handed out first.
  // Line ends made one line feed, and the check of FASTA lines.
  FastaText m_Text;

  byte m_Peek[2] = {0, 0};
  unsigned m_PeekPos = 0;
  unsigned m_PeekEnd = 0;

  // Compressed bytes taken from the file but not yet inflated.
  byte *m_In = nullptr;
  unsigned m_InSize = 0;
  unsigned m_InPos = 0;
  unsigned m_InEnd = 0;

  z_stream_s *m_Z = nullptr;
  bool m_MemberDone = false;

  // The start check: set once a record start was seen; the white space
  // before it.
  bool m_StartSeen = false;
  uint64 m_LeadingWhite = 0;

  // FASTQ state, carried from one Read to the next.
  int m_FqState = 0;
  uint64 m_FqLine = 1;        // line of the file at the current byte
  uint64 m_FqRecordLine = 1;  // line where the current record starts
  uint64 m_FqLetters = 0;
  uint64 m_FqQuals = 0;

  unsigned RawRead(byte *Buffer, unsigned Bytes);
  bool FillIn();
  unsigned DecodedRead(byte *Buffer, unsigned Bytes);
  unsigned Inflate(byte *Buffer, unsigned Bytes);
  unsigned FastqToFasta(byte *Data, unsigned Bytes);
  void FastqEnd();
  void CheckStart(const byte *Data, unsigned Bytes);
  [[noreturn]] void DieFastq(const char *What, uint64 Line) const;
};
