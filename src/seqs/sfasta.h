// SFasta: a streaming FASTA reader for files of any size.
//
// The file is read through an InputStream (so it may be gzip or bgzip, FASTQ,
// standard input "-" or a pipe; nothing seeks) into one window (16 MiB)
// that always holds whole records; a record cut by the end of the window is
// moved to the start of the window and completed from the stream. Memory
// for the window is taken as records need it: 1 MiB at first, doubled
// (up to the window's size) while a record and the '>' after it do not fit. Each record is parsed in place in the window: the label
// and the letters handed to the caller stay valid until the next call of
// GetNextSeq, IsNucleo, Open or Close, and nothing is copied except letters
// moved down over white space.
//
// Label and letter rules (they differ from SeqDB's):
//   - a line ends with LF, CR LF or a lone CR (the stream hands out every
//     line end as one LF);
//   - a label runs to the end of its line; NUL bytes in it are dropped (with
//     one warning per file);
//   - without --trunclabels only the first tab of a label becomes a space;
//     with it the label ends at its first white space;
//   - white space between letters is skipped; every other byte, printable or
//     not, is returned unchanged; the letters end at the next '>' (also in
//     the middle of a line) or at the end of the file;
//   - a record without letters is returned with length 0;
//   - a last header line without newline is a record whose label runs to the
//     end of the file and which has no letters;
//   - one record and its label must fit into the window together with the
//     '>' of the next record ("Sequence too long" otherwise).
// Every error is fatal (Die).
//
// GetNextSeq runs under the timer GetNextSeq: callers with a timer of their
// own pause it around the call.
#pragma once

#include "frame/myutils.h"
#include "seqs/inputstream.h"
#include "seqs/seqchars.h"
#include "seqs/seqsource.h"

#include <string>

class SFasta : public SeqSource {
 public:
  // The window size used by the program.
  static const unsigned DefaultWindowBytes = 16u * 1024u * 1024u;
  // What is allocated at Open: the window grows from here when a record
  // needs more.
  static const unsigned FirstRoomBytes = 1024u * 1024u;

  // An empty reader. WindowBytes other than the default exists for tests
  // that exercise window boundaries with small files, FirstRoom for tests
  // of the window's growth.
  explicit SFasta(unsigned WindowBytes = DefaultWindowBytes, unsigned FirstRoom = FirstRoomBytes);
  ~SFasta() override;
  SFasta(const SFasta &) = delete;
  SFasta &operator=(const SFasta &) = delete;

  // Closes anything open, then opens FileName and allocates the window.
  void Open(const std::string &FileName);

  // Releases the window and closes the file. Clear is the same.
  void Close() override;
  void Clear() { Close(); }

  // Letters of the next record (not terminated), or null at the end of the
  // file. After a record, GetLabel() and GetSeqLength() describe it.
  const byte *GetNextSeq() override;

  // Label of the record returned last (terminated), null when none.
  const char *GetLabel() const override { return m_Label; }

  // Number of letters of the record returned last.
  unsigned GetSeqLength() const override { return m_SeqLength; }

  const std::string &GetFileName() const { return m_FileName; }
  // Size of the file on disk (compressed size for gzip), 0 when not known.
  uint64 GetFileSize() const { return m_FileSize; }

  // Share of nucleotide letters among whole records at the start of the file
  // (at least 257 letters when the file has them), 1 when no letter was
  // seen; IsNucleo is true above 90%. Only before the first record
  // was returned ("SFasta::IsNucleo, not at BOF" otherwise); it reads the
  // records without changing them (those beyond the first window are kept
  // aside), so the next GetNextSeq returns the first record.
  double GetNucleoShare() override;

  // Percentage of the file consumed, 0 before the first read. For gzip the
  // percentage of the compressed bytes; 0 when the size is not known.
  double GetPctDone() const override;

  // False when the input is a pipe or standard input, whose size is not
  // known; progress then counts GetBytesRead instead of a percentage.
  bool IsSizeKnown() const override { return m_In.IsRegular(); }
  // Bytes taken from the file so far (compressed bytes for gzip).
  uint64 GetBytesRead() const override { return m_In.GetRawBytesRead(); }

  // Writes the reader's state to the log.
  void LogMe() const;

 private:
  std::string m_FileName;
  InputStream m_In;
  uint64 m_FileSize = 0;
  uint64 m_FilePos = 0;        // text offset just after the window's records
  byte *m_Buffer = nullptr;    // the window, one byte of look-ahead, one for a terminator
  unsigned m_WindowBytes = 0;  // the window's size from Open on
  unsigned m_FirstRoom = 0;    // bytes to allocate at Open (at most the window)
  unsigned m_BufferSize = 0;   // the window's size, the longest record's limit
  unsigned m_Room = 0;         // bytes of the window allocated now (up to m_BufferSize)
  unsigned m_BufferOffset = 0;  // at the '>' of the next record, or m_BufferBytes
  unsigned m_BufferBytes = 0;   // valid bytes, whole records only
  unsigned m_DataBytes = 0;     // bytes read; those after m_BufferBytes begin the next window
  bool m_AtEnd = false;         // the stream has no more bytes
  std::string m_Pending;        // text read ahead by IsNucleo, taken before the stream
  size_t m_PendingPos = 0;
  bool m_Filled = false;    // a window was read
  bool m_Returned = false;  // a record was returned
  bool m_NulWarned = false;  // a label's NUL bytes were reported
  char *m_Label = nullptr;
  unsigned m_SeqLength = 0;

  void FillCache();
  void ReadMore();
  unsigned ReadText(byte *Buffer, unsigned Bytes);
};
