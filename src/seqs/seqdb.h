// SeqDB: an in-memory sequence set read from one FASTA file (or, through
// InputStream, a gzip, FASTQ or piped one: those are read whole first).
//
// The whole file is read into one buffer and parsed in place: the letters of
// every sequence are compacted inside that buffer (white space removed) and
// each label is terminated there as well, so nothing is copied. Access is by
// index 0 .. GetSeqCount() - 1, in file order.
//
// Grammar accepted by FromFasta:
//   - the file begins directly with '>' (an empty file is an empty set);
//   - a line ends with LF, CR LF or a lone CR (FastaText);
//   - a record is '>' then the label up to the end of its line, then the
//     letters up to the next '>' anywhere in the file (also in the middle of
//     a line);
//   - NUL bytes in a label are dropped (with one warning per file);
//   - white space between letters is ignored; letters are kept exactly as
//     written (case, digits, '-', '.', '*'); other non-printing bytes are
//     dropped with one warning each;
//   - every record needs at least one letter; labels may be empty or repeat;
//   - tabs in labels become spaces; with --trunclabels a label ends at its
//     first white space.
// Every error is fatal (Die); nothing is handed back.
#pragma once

#include "frame/myutils.h"
#include "seqs/seqchars.h"

#include <cstdio>
#include <vector>

class SeqDB {
 public:
  SeqDB() = default;
  ~SeqDB();
  SeqDB(const SeqDB &) = delete;
  SeqDB &operator=(const SeqDB &) = delete;

  // Clears the set, then loads FileName. Shows "Reading", "Parsing sequence
  // data" and the sequence count on the progress display. Fatal on any
  // error (unreadable file, size of 4 GiB or more, not FASTA, a record
  // without letters).
  void FromFasta(const std::string &FileName);

  // Clears the set, then takes Buffer (Size bytes of FASTA text from
  // malloc; the set owns and releases it) and parses it as FromFasta does,
  // naming Name in messages.
  void FromBuffer(byte *Buffer, uint64 Size, const std::string &Name);

  // Empties the set and releases the buffer.
  void Clear();

  unsigned GetSeqCount() const { return SIZE(m_Seqs); }

  // Letters of sequence SeqIndex; not terminated, GetSeqLength() of them.
  // Valid until Clear, FromFasta or destruction. Fatal assertion when
  // SeqIndex is out of range.
  const byte *GetSeq(unsigned SeqIndex) const;

  // Label of sequence SeqIndex, terminated; same lifetime as the letters.
  const char *GetLabel(unsigned SeqIndex) const;

  // Number of letters of sequence SeqIndex; at least 1.
  unsigned GetSeqLength(unsigned SeqIndex) const;

  // All lengths in index order (for sorting by length).
  const std::vector<unsigned> &GetLengths() const { return m_Lengths; }

  // Writes one record to f: ">label\n", then the letters in lines of 80.
  // Write failures are fatal.
  void SeqToFasta(FILE *f, unsigned SeqIndex) const;

  // Alphabet guess: 100 letters picked with the never-seeded std::rand
  // (a sequence index, then a position in it); true when more than 80 of
  // them are nucleotide letters (IsNucleoLetter). True for an empty set,
  // as for an empty stream (SFasta::IsNucleo). Each call draws 200 more
  // numbers from std::rand.
  bool IsNucleo() const;

  // Share of nucleotide letters among whole records from the first on, until
  // more than 256 letters were seen (as SFasta samples a file); 1 for an
  // empty set.
  double GetNucleoShare() const;

 private:
  // The file as read; after parsing it holds the compacted letters and the
  // terminated labels. Owned (allocated by ReadAllStdioFile).
  byte *m_Buffer = nullptr;
  std::vector<const char *> m_Labels;  // into m_Buffer
  std::vector<const byte *> m_Seqs;    // into m_Buffer
  std::vector<unsigned> m_Lengths;

  void ParseBuffer(const std::string &FileName, uint64 FileSize);
  void Parse(const std::string &FileName, uint64 FileSize);
};
