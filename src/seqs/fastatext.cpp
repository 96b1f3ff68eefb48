/*
 * Warns about NUL bytes in labels and watches normalized FASTA text for a line that starts with
 * '@'. Check sees the text one piece at a time, so m_AtLineStart and m_Line carry across calls,
 * and Start resets them for each file.
 */
#include "seqs/fastatext.h"

#include <algorithm>
#include <cstring>

void WarnLabelNul(const char *Label, const std::string &FileName) {
  Warning("NUL bytes removed from labels of %s (the first: '%s')", FileName.c_str(),
          ShowText(Label).c_str());
}

void FastaText::Start(const std::string &FileName) {
  m_FileName = FileName;
  m_AfterCR = false;
  m_AtLineStart = true;
  m_Warned = false;
  m_Line = 1;
}

void FastaText::Check(const byte *Data, size_t Bytes) {
  if (m_Warned || Bytes == 0) return;
  const byte *const End = Data + Bytes;
  for (const byte *p = Data;;) {
    const byte *At = (const byte *)memchr(p, '@', size_t(End - p));
    if (At == nullptr) break;
    // An '@' at a piece's first byte begins a line only when the previous piece ended in a line
    // feed.
    if (At == Data ? m_AtLineStart : At[-1] == '\n') {
      const uint64 Line = m_Line + uint64(std::count(Data, At, byte('\n')));
      Warning("Line %llu of %s starts with '@' (a FASTQ record among FASTA records?); it is read "
              "as sequence letters",
              (unsigned long long)Line, m_FileName.c_str());
      m_Warned = true;
      return;
    }
    p = At + 1;
  }
  // Lines are counted only while nothing has been warned, because once m_Warned is set Check
  // returns at once.
  m_Line += uint64(std::count(Data, End, byte('\n')));
  m_AtLineStart = (End[-1] == '\n');
}
