// FastaText: the text of one sequence file as every reader takes it, piece
// by piece from the front.
//   - Normalize: each line ends in one line feed, whether the file ends its
//     lines with LF, CR LF or a lone CR (NormalizeLineEnds);
//   - Check (FASTA text only): one warning per file, naming the file and the
//     line, at the first line that starts with '@'. In FASTA such a line is
//     read as sequence letters; it is most likely a FASTQ record pasted
//     among FASTA ones.
#pragma once

#include "frame/myutils.h"

#include <string>

// A NUL byte in a label would end it where it stands: the readers drop it
// and keep the rest, and say so once per file, naming the first such label
// (as it is without its NULs).
void WarnLabelNul(const char *Label, const std::string &FileName);

class FastaText {
 public:
  // A new file: line 1, nothing warned.
  void Start(const std::string &FileName);

  // Rewrites the next piece in place; returns its new byte count.
  size_t Normalize(byte *Data, size_t Bytes) { return NormalizeLineEnds(Data, Bytes, m_AfterCR); }

  // Looks at the next piece of normalized FASTA text.
  void Check(const byte *Data, size_t Bytes);

 private:
  std::string m_FileName;
  bool m_AfterCR = false;
  bool m_AtLineStart = true;  // the next piece begins a line
  bool m_Warned = false;
  uint64 m_Line = 1;  // line of the first byte of the next piece
};
