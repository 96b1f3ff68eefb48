// SFasta: a streaming FASTA reader for files of any size.
//
// The file is read through one fixed window (16 MiB) that always holds whole
// records; a record cut by the end of the window is read again at the start
// of the next one. Each record is parsed in place in the window: the label
// and the letters handed to the caller stay valid until the next call of
// GetNextSeq, IsNucleo, Open or Close, and nothing is copied except letters
// moved down over white space.
//
// Label and letter rules (they differ from SeqDB's):
//   - a label runs to the end of its line; a carriage return right before
//     the newline is removed, other carriage returns stay;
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
#include "seqs/seqchars.h"

#include <string>

class SFasta {
public:
  // The window size used by the program.
  static const unsigned DefaultWindowBytes = 16u * 1024u * 1024u;

  // An empty reader. WindowBytes other than the default exists for tests
  // that exercise window boundaries with small files.
  explicit SFasta(unsigned WindowBytes = DefaultWindowBytes);
  ~SFasta();
  SFasta(const SFasta &) = delete;
  SFasta &operator=(const SFasta &) = delete;

  // Closes anything open, then opens FileName and allocates the window.
  void Open(const std::string &FileName);

  // Releases the window and closes the file. Clear is the same.
  void Close();
  void Clear() { Close(); }

  // Letters of the next record (not terminated), or null at the end of the
  // file. After a record, GetLabel() and GetSeqLength() describe it.
  const byte *GetNextSeq();

  // Label of the record returned last (terminated), null when none.
  const char *GetLabel() const { return m_Label; }

  // Number of letters of the record returned last.
  unsigned GetSeqLength() const { return m_SeqLength; }

  const std::string &GetFileName() const { return m_FileName; }
  uint64 GetFileSize() const { return m_FileSize; }

  // Alphabet guess from whole records at the start of the file (at least 257
  // letters when the file has them): true when no letter was seen or more
  // than 90% of them are nucleotide letters. Only before the first window was
  // read ("SFasta::IsNucleo, not at BOF" otherwise); afterwards the reader is
  // back at the start of the file.
  bool IsNucleo();

  // Percentage of the file consumed, 0 before the first read.
  double GetPctDone() const;

  // Writes the reader's state to the log.
  void LogMe() const;

private:
  std::string m_FileName;
  FILE *m_File = nullptr;
  uint64 m_FileSize = 0;
  uint64 m_FilePos = 0;          // file offset just after the window's data
  byte *m_Buffer = nullptr;      // the window, plus one byte for a terminator
  unsigned m_WindowBytes = 0;    // size to allocate at Open
  unsigned m_BufferSize = 0;
  unsigned m_BufferOffset = 0;   // at the '>' of the next record, or m_BufferBytes
  unsigned m_BufferBytes = 0;    // valid bytes, whole records only
  char *m_Label = nullptr;
  unsigned m_SeqLength = 0;

  void FillCache();
};
