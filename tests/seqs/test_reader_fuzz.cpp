// Random byte soups read by both FASTA readers and compared with small
// reference readers written straight from the grammars.
#include "seqs/seqdb.h"
#include "seqs/sfasta.h"

#include "seqs_test_util.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Records;

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Labels are handed out as terminated text: their NULs are dropped.
std::string WithoutNuls(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// Every line end (LF, CR LF, a lone CR) as one LF.
std::string OneLineEnd(const std::string &Bytes) {
  std::string t;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    if (Bytes[i] != '\r') {
      t += Bytes[i];
      continue;
    }
    t += '\n';
    if (i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ++i;
  }
  return t;
}

// The streaming grammar; Raw begins with '>'.
Records ReferenceStream(const std::string &Raw) {
  const std::string Bytes = OneLineEnd(Raw);
  Records r;
  size_t Pos = 0;
  while (Pos < Bytes.size()) {
    const size_t NewLine = Bytes.find('\n', Pos + 1);
    std::string Label;
    std::string Letters;
    size_t End = Bytes.size();
    if (NewLine == std::string::npos)
      Label = Bytes.substr(Pos + 1);
    else {
      Label = Bytes.substr(Pos + 1, NewLine - Pos - 1);
      End = std::min(Bytes.find('>', NewLine + 1), Bytes.size());
      for (size_t i = NewLine + 1; i < End; ++i)
        if (!IsWhite(Bytes[i])) Letters += Bytes[i];
    }
    Label = WithoutNuls(Label);
    const size_t Tab = Label.find('\t');
    if (Tab != std::string::npos) Label[Tab] = ' ';
    r.emplace_back(Label, Letters);
    Pos = End;
  }
  return r;
}

// A window is cut only before a '>' that begins a line, so it must hold the
// longest stretch between two such marks and the mark that ends it, or the
// last stretch, of the text as the stream hands it out.
size_t MinWindowBytes(const std::string &Raw) {
  const std::string Bytes = OneLineEnd(Raw);
  size_t Max = 0, Start = 0;
  for (size_t i = 1; i < Bytes.size(); ++i) {
    if (Bytes[i] == '>' && Bytes[i - 1] == '\n') {
      Max = std::max(Max, i - Start + 1);
      Start = i;
    }
  }
  return std::max(Max, Bytes.size() - Start);  // the rest is read whole
}

// The in-memory grammar; false when the input must be refused.
bool ReferenceInMemory(const std::string &Raw, Records &r) {
  const std::string Bytes = OneLineEnd(Raw);
  r.clear();
  size_t Pos = 0;
  while (Pos < Bytes.size()) {
    size_t LabelEnd = Bytes.find('\n', Pos + 1);
    if (LabelEnd == std::string::npos) return false;  // a label without letters
    std::string Label = Bytes.substr(Pos + 1, LabelEnd - Pos - 1);
    std::replace(Label.begin(), Label.end(), '\t', ' ');
    const size_t End = std::min(Bytes.find('>', LabelEnd + 1), Bytes.size());
    std::string Letters;
    for (size_t i = LabelEnd + 1; i < End; ++i) {
      const unsigned char c = (unsigned char)Bytes[i];
      if (c >= 33 && c <= 126) Letters += char(c);
    }
    if (Letters.empty()) return false;
    r.emplace_back(WithoutNuls(Label), Letters);
    Pos = End;
  }
  return true;
}

std::string Show(const Records &r) {
  std::string s;
  for (const auto &Rec : r) s += "[" + Escaped(Rec.first) + "|" + Escaped(Rec.second) + "]";
  return s;
}

std::string RandomSoup(std::mt19937 &Rng) {
  static const std::string Common = "ACGTacgtN-";
  static const std::string Rare =
      std::string(">>>\n\n\n\r \t\v\f\x01\x7f\xff", 15) + std::string(1, '\0');
  const unsigned Length = 1 + Rng() % 400;
  std::string s = ">";
  for (unsigned i = 1; i < Length; ++i)
    s += (Rng() % 4 == 0) ? Rare[Rng() % Rare.size()] : Common[Rng() % Common.size()];
  return s;
}

}  // namespace

class ReaderFuzzTest : public SeqsTest {};

TEST_F(ReaderFuzzTest, StreamingReaderMatchesTheGrammarInEveryWindow) {
  std::mt19937 Rng(4242);
  for (unsigned Round = 0; Round < 300; ++Round) {
    const std::string Bytes = RandomSoup(Rng);
    const std::string Expected = Show(ReferenceStream(Bytes));
    const std::string FileName = WriteFile("soup.fa", Bytes);
    const size_t MinWindow = MinWindowBytes(Bytes);
    for (size_t Window : {MinWindow, MinWindow + 5, Bytes.size()}) {
      SFasta SF(static_cast<unsigned>(Window));
      SF.Open(FileName);
      testing::internal::CaptureStderr();  // the warnings for NULs in labels
      Records Got;
      while (const byte *Seq = SF.GetNextSeq())
        Got.emplace_back(SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength()));
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(Show(Got), Expected) << "input " << Escaped(Bytes) << " window " << Window;
    }
  }
}

TEST_F(ReaderFuzzTest, InMemoryReaderMatchesTheGrammar) {
  std::mt19937 Rng(777);
  unsigned Accepted = 0, Refused = 0;
  for (unsigned Round = 0; Round < 400; ++Round) {
    const std::string Bytes = RandomSoup(Rng);
    Records Expected;
    const std::string FileName = WriteFile("soup.fa", Bytes);
    if (!ReferenceInMemory(Bytes, Expected)) {
      // Refusals run in a child process; a few of them are enough.
      if (Refused++ < 10) {
        EXPECT_EXIT(
            {
              SeqDB DB;
              DB.FromFasta(FileName);
            },
            ::testing::ExitedWithCode(1), "Empty sequence in '")
            << Escaped(Bytes);
      }
      continue;
    }
    ++Accepted;
    testing::internal::CaptureStderr();  // the warnings for non-printing bytes
    SeqDB DB;
    DB.FromFasta(FileName);
    testing::internal::GetCapturedStderr();
    Records Got;
    for (unsigned i = 0; i < DB.GetSeqCount(); ++i)
      Got.emplace_back(DB.GetLabel(i), std::string((const char *)DB.GetSeq(i), DB.GetSeqLength(i)));
    ASSERT_EQ(Show(Got), Show(Expected)) << "input " << Escaped(Bytes);
  }
  // The soup must exercise both outcomes.
  EXPECT_GT(Accepted, 50u);
  EXPECT_GT(Refused, 10u);
}
