/*
 * Tests that SFasta, which reads records through a window of bytes, and SeqDB, which loads a whole
 * file, give the same records from plain, gzip and BGZF FASTA and FASTQ. The inputs use any line
 * ends and are read both from files and from pipes. Helpers build gzip members by hand with zlib,
 * make random sample records, and feed pipes from a writer thread. Other tests check warnings for
 * '@' lines and NUL bytes in labels, and that the form is told by content. They also check fatal
 * messages for bad FASTQ and damaged gzip, progress counts and the alphabet guess.
 */
#include "seqs/inputstream.h"

#include "seqs/seqdb.h"
#include "seqs/sfasta.h"
#include "seqs_test_util.h"

#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// Appends the low Bytes bytes of v, least significant first, as gzip fields are stored; v = 0x1234
// with Bytes 2 appends 0x34 and then 0x12.
void PutLE(std::string &s, uint64_t v, unsigned Bytes) {
  for (unsigned i = 0; i < Bytes; ++i) s += char((v >> (8 * i)) & 0xff);
}

// Text as gzip members of at most MemberBytes input bytes each. With Bgzf
// every member carries the block-size field and an empty member ends the
// file, as bgzip writes them.
std::string Gzip(const std::string &Text, size_t MemberBytes, bool Bgzf) {
  std::string Out;
  auto Member = [&](const std::string &Chunk) {
    // Window bits of -15 make deflate write raw data with no zlib header or trailer, so the gzip
    // header and trailer are written by hand below.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the whole output, so a single deflate call with Z_FINISH must
    // reach Z_STREAM_END.
    std::string Data(deflateBound(&z, Chunk.size()) + 16, '\0');
    z.next_in = (Bytef *)Chunk.data();
    z.avail_in = uInt(Chunk.size());
    z.next_out = (Bytef *)Data.data();
    z.avail_out = uInt(Data.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    Data.resize(z.total_out);
    deflateEnd(&z);
    // Magic bytes and the deflate method, then flags (4 sets FEXTRA for BGZF), a zero mtime, extra
    // flags 0 and OS 0xff.
    std::string h = "\x1f\x8b\x08";
    h += char(Bgzf ? 4 : 0);
    PutLE(h, 0, 4);
    h += '\0';
    h += '\xff';
    if (Bgzf) {
      PutLE(h, 6, 2);
      h += "BC";
      PutLE(h, 2, 2);
      // XLEN 6 is followed by subfield BC of length 2, which holds the member's total size minus
      // 1. That total is the 18-byte header, the data and the 8-byte trailer.
      PutLE(h, h.size() + 2 + Data.size() + 8 - 1, 2);
    }
    Out += h + Data;
    // The trailer holds the CRC-32 and the length of the uncompressed chunk, each in 4
    // little-endian bytes.
    PutLE(Out, crc32(0, (const Bytef *)Chunk.data(), uInt(Chunk.size())), 4);
    PutLE(Out, Chunk.size(), 4);
  };
  // The last member may be shorter; 10000 bytes with MemberBytes 4000 give members of 4000, 4000
  // and 2000 bytes.
  for (size_t Pos = 0; Pos < Text.size(); Pos += MemberBytes) Member(Text.substr(Pos, MemberBytes));
  // The empty member ends a BGZF file. It is also the only member when Text is empty, so the
  // output is still valid gzip.
  if (Bgzf || Text.empty()) Member("");
  return Out;
}

struct Sample {
  std::string Fasta;      // wrapped at 60, line ends LF
  std::string Fastq;      // one letter line, one quality line
  std::string FastqCrlf;  // letters and qualities over several lines, CRLF
};

// Records with tabs, spaces and '>' in labels, lower-case letters, and
// quality lines that begin with '@' or '+'.
Sample MakeSample(unsigned Count, unsigned Seed) {
  // A fixed seed makes the sample the same on every run.
  std::mt19937 Rng(Seed);
  Sample s;
  for (unsigned i = 0; i < Count; ++i) {
    // Every third label holds a tab and a '>', the others a space, so readers must keep the whole
    // header line as the label.
    std::string Label = "r" + std::to_string(i) + (i % 3 == 0 ? "\tx y>z" : " desc");
    std::string Seq;
    // Lengths run from 1 to 400 letters, so one record's FASTA letters span up to 7 lines of 60.
    const unsigned L = 1 + Rng() % 400;
    for (unsigned k = 0; k < L; ++k) Seq += "ACGTacgtN"[Rng() % 9];
    std::string Qual;
    for (unsigned k = 0; k < L; ++k) Qual += char('!' + Rng() % 94);
    // These quality lines begin like header lines. When i is a multiple of 35 the second
    // assignment wins and the line starts with '+'.
    if (i % 5 == 0) Qual[0] = '@';
    if (i % 7 == 0) Qual[0] = '+';

    s.Fasta += ">" + Label + "\n";
    for (unsigned p = 0; p < L; p += 60) s.Fasta += Seq.substr(p, 60) + "\n";
    // Odd records repeat the label after '+', and even ones leave that line bare.
    s.Fastq += "@" + Label + "\n" + Seq + "\n+" + (i % 2 ? Label : "") + "\n" + Qual + "\n";
    s.FastqCrlf += "@" + Label + "\r\n";
    // Letters wrap at 70 and qualities at 50, so the two parts of a record have different line
    // counts.
    for (unsigned p = 0; p < L; p += 70) s.FastqCrlf += Seq.substr(p, 70) + "\r\n";
    s.FastqCrlf += "+\r\n";
    for (unsigned p = 0; p < L; p += 50) s.FastqCrlf += Qual.substr(p, 50) + "\r\n";
  }
  return s;
}

// Text with each LF replaced by the line ends of Ends in turn.
std::string WithLineEnds(const std::string &Text, const std::vector<std::string> &Ends) {
  std::string t;
  size_t k = 0;
  for (char c : Text) {
    if (c == '\n')
      t += Ends[k++ % Ends.size()];
    else
      t += c;
  }
  return t;
}

// Reads each record through SFasta as label and letters; GetNextSeq returns null at the end of
// input.
Records ReadSFasta(const std::string &FileName, unsigned Window = SFasta::DefaultWindowBytes) {
  SFasta SF(Window);
  SF.Open(FileName);
  Records r;
  while (const byte *Seq = SF.GetNextSeq())
    r.emplace_back(SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength()));
  return r;
}

// Loads the whole file into SeqDB and lists its records in order.
Records ReadSeqDB(const std::string &FileName) {
  SeqDB DB;
  DB.FromFasta(FileName);
  Records r;
  for (unsigned i = 0; i < DB.GetSeqCount(); ++i)
    r.emplace_back(DB.GetLabel(i), std::string((const char *)DB.GetSeq(i), DB.GetSeqLength(i)));
  return r;
}

// Runs Read on the name of a pipe that a second thread fills with Bytes.
template <class F>
auto ThroughPipe(const std::string &Bytes, F Read) {
  // The writer thread must run while Read drains fd[0]. Writing everything first would block once
  // the pipe's buffer filled.
  int fd[2];
  EXPECT_EQ(pipe(fd), 0);
  std::thread Writer([&]() {
    size_t Done = 0;
    while (Done < Bytes.size()) {
      const ssize_t n = write(fd[1], Bytes.data() + Done, Bytes.size() - Done);
      // A failed write ends the writer. Closing fd[1] gives the reader its end of input either
      // way.
      if (n <= 0) break;
      Done += size_t(n);
    }
    close(fd[1]);
  });
  // Read opens the pipe by a /dev/fd name, as it would open a file.
  auto Result = Read("/dev/fd/" + std::to_string(fd[0]));
  // The writer is joined before fd[0] is closed, so it is never cut off while still writing.
  Writer.join();
  close(fd[0]);
  return Result;
}

}  // namespace

class InputStreamTest : public SeqsTest {};

TEST_F(InputStreamTest, EveryFormGivesTheRecordsOfThePlainFasta) {
  const Sample s = MakeSample(400, 7);
  // The plain LF FASTA read by SFasta is the reference that every other form must match.
  const Records Want = ReadSFasta(WriteFile("plain.fa", s.Fasta));
  ASSERT_EQ(Want.size(), 400u);
  // SeqDB results are compared only with SeqDB's own reading of the plain file.
  const Records WantDB = ReadSeqDB(Path("plain.fa"));

  struct Row {
    const char *What;
    std::string Bytes;
  };
  const std::vector<Row> Rows = {
      {"gzip", Gzip(s.Fasta, s.Fasta.size(), false)},
      {"bgzip", Gzip(s.Fasta, 4000, true)},
      {"gzip members of odd sizes", Gzip(s.Fasta, 977, false)},
      {"FASTQ", s.Fastq},
      {"FASTQ over several lines, CRLF", s.FastqCrlf},
      {"bgzip FASTQ", Gzip(s.Fastq, 3001, true)},
      // One rule for line ends in every reader: LF, CR LF and a lone CR.
      {"FASTA, CRLF", WithLineEnds(s.Fasta, {"\r\n"})},
      {"FASTA, CR only", WithLineEnds(s.Fasta, {"\r"})},
      {"FASTA, mixed line ends", WithLineEnds(s.Fasta, {"\r", "\n", "\r\n", "\r"})},
      {"bgzip FASTA, CR only", Gzip(WithLineEnds(s.Fasta, {"\r"}), 3001, true)},
      {"FASTQ, CR only", WithLineEnds(s.Fastq, {"\r"})},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("in", r.Bytes);
    // Windows small enough that records are cut at many places.
    for (unsigned Window : {2048u, 5000u, SFasta::DefaultWindowBytes})
      EXPECT_TRUE(ReadSFasta(FileName, Window) == Want) << r.What << ", window " << Window;
    EXPECT_TRUE(ReadSeqDB(FileName) == WantDB) << r.What << ", SeqDB";
    // Each form is also read from a pipe, which has no file size.
    EXPECT_TRUE(ThroughPipe(r.Bytes,
                            [](const std::string &Name) { return ReadSFasta(Name, 3000); }) == Want)
        << r.What << ", pipe";
    EXPECT_TRUE(ThroughPipe(r.Bytes, ReadSeqDB) == WantDB) << r.What << ", pipe, SeqDB";
  }
  // Plain FASTA is not among the rows, so its pipe reading is checked here.
  EXPECT_TRUE(
      ThroughPipe(s.Fasta, [](const std::string &Name) { return ReadSFasta(Name, 2048); }) == Want)
      << "plain FASTA through a pipe";
}

// A line of FASTA that starts with '@' (a FASTQ record among the FASTA
// ones) is read as letters, as the grammar says, and named once per file
// by every reader, with its line.
TEST_F(InputStreamTest, FastaLineStartingWithAtWarnsOnce) {
  const std::string Text = ">a\nACGT\n>b\nAC\n@c\nACGT\n+\nIIII\n@d\nAC\n";
  struct Row {
    const char *What;
    std::string Bytes;
    std::function<Records(const std::string &)> Read;
  };
  const std::vector<Row> Rows = {
      {"SFasta", Text, [](const std::string &n) { return ReadSFasta(n); }},
      {"SeqDB", Text, ReadSeqDB},
      {"SFasta, CR only, bgzip", Gzip(WithLineEnds(Text, {"\r"}), 7, true),
       [](const std::string &n) { return ReadSFasta(n); }},
      {"SeqDB, CRLF", WithLineEnds(Text, {"\r\n"}), ReadSeqDB},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("at.fa", r.Bytes);
    testing::internal::CaptureStderr();
    const Records Got = r.Read(FileName);
    const std::string Err = testing::internal::GetCapturedStderr();
    const std::string Line = "Line 5 of " + FileName + " starts with '@'";
    EXPECT_NE(Err.find(Line), std::string::npos) << r.What << ": " << Err;
    EXPECT_EQ(Err.find("starts with '@'"), Err.rfind("starts with '@'")) << r.What << ": " << Err;
    ASSERT_EQ(Got.size(), 2u) << r.What;
    EXPECT_EQ(Got[1].second, "AC@cACGT+IIII@dAC") << r.What;
  }
  // FASTQ quality lines that start with '@' are no FASTA lines.
  testing::internal::CaptureStderr();
  // In FASTQ "@I" is a quality line, so nothing is written to standard error.
  ReadSFasta(WriteFile("q.fq", "@a\nAC\n+\n@I\n@b\nGG\n+\nII\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A NUL byte in a label is dropped, not taken for the label's end; the
// first such label is named once per file.
TEST_F(InputStreamTest, NulInLabelIsDroppedWithOneWarning) {
  // The explicit length of 27 keeps the NUL bytes, where a C string would stop at the first one.
  const std::string Text(">a\0b x\nACGT\n>c\0\0d\nAC\n>e\nGG\n", 27);
  for (bool InMemory : {false, true}) {
    const std::string FileName = WriteFile("nul.fa", Text);
    testing::internal::CaptureStderr();
    const Records Got = InMemory ? ReadSeqDB(FileName) : ReadSFasta(FileName);
    const std::string Err = testing::internal::GetCapturedStderr();
    // A single warning names the first cleaned label, 'ab x', even though label "cd" lost two
    // NULs.
    EXPECT_EQ(Err, "\nWARNING: NUL bytes removed from labels of " + FileName +
                       " (the first: 'ab x')\n")
        << InMemory;
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[0].first, "ab x");
    EXPECT_EQ(Got[1].first, "cd");
    EXPECT_EQ(Got[2].first, "e");
  }
}

TEST_F(InputStreamTest, FormIsToldByTheFirstBytesNotTheName) {
  const std::string Fasta = ">a\nACGT\n";
  struct Row {
    const char *Name;
    std::string Bytes;
    bool Plain, Gzip;
  };
  // The name's extension is ignored: plain text in a .gz file is read plain, and gzip bytes in a
  // .fa file are unpacked. The FASTQ row expects neither flag, and an empty file counts as plain.
  // Read returns the FASTA text for each non-empty row, so the FASTQ record comes out as ">a" and
  // its letters.
  const std::vector<Row> Rows = {
      {"a.fa.gz", Fasta, true, false},
      {"a.fa", Gzip(Fasta, 100, false), false, true},
      {"a.fasta", "@a\nACGT\n+\nIIII\n", false, false},
      {"empty.gz", "", true, false},
  };
  for (const Row &r : Rows) {
    InputStream In;
    In.Open(WriteFile(r.Name, r.Bytes));
    EXPECT_EQ(In.IsPlainFile(), r.Plain) << r.Name;
    EXPECT_EQ(In.IsGzip(), r.Gzip) << r.Name;
    byte Buffer[64];
    const unsigned n = In.Read(Buffer, sizeof(Buffer));
    EXPECT_EQ(std::string((const char *)Buffer, n), r.Bytes.empty() ? "" : Fasta) << r.Name;
  }
}

TEST_F(InputStreamTest, MalformedFastqNamesTheLine) {
  struct Row {
    const char *What;
    std::string Bytes;
    const char *Message;
  };
  const std::vector<Row> Rows = {
      {"short qualities", "@a\nAC\n+\nI\n", "at line 1: fewer quality values than letters"},
      {"long qualities", "@a\nAC\n+\nIII\n", "at line 4: more quality values than letters"},
      {"no '+' line", "@a\nAC\n", "at line 1: the file ends before the record's '\\+' line"},
      {"no quality line", "@a\nAC\n+", "at line 1: the file ends before the record's quality line"},
      {"no '@'", "@a\nAC\n+\nII\nb\nGG\n", "at line 5: expected '@' at the start of a record"},
      {"second record cut", "@a\nAC\n+\nII\n\n@b\nGG\n+\nI",
       "at line 6: fewer quality values than letters"},
      {"in gzip", Gzip("@a\nAC\n+\nII\n@b\nGG\n+\nIII\n", 100, false),
       "at line 8: more quality values than letters"},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("bad.fq", r.Bytes);
    const std::string Regex = std::string("Bad FASTQ record in .*bad.fq ") + r.Message;
    EXPECT_EXIT(ReadSFasta(FileName), ::testing::ExitedWithCode(1), Regex) << r.What;
    EXPECT_EXIT(ReadSeqDB(FileName), ::testing::ExitedWithCode(1), Regex) << r.What;
  }
  // Records without letters are whole: an empty quality line is allowed.
  EXPECT_TRUE(ReadSFasta(WriteFile("ok.fq", "@a\n\n+\n\n@b\nG\n+\n5")) ==
              Records({{"a", ""}, {"b", "G"}}));
}

TEST_F(InputStreamTest, DamagedGzipIsFatal) {
  const std::string Gz = Gzip(MakeSample(50, 3).Fasta, 2000, true);
  std::string Flipped = Gz;
  // Inverting 40 bytes a third of the way in damages a member's compressed data or its header.
  for (size_t i = Gz.size() / 3; i < Gz.size() / 3 + 40; ++i) Flipped[i] = char(~Flipped[i]);
  struct Row {
    const char *What;
    std::string Bytes;
  };
  const std::vector<Row> Rows = {
      {"cut short", Gz.substr(0, Gz.size() - 40)},
      {"bytes flipped", Flipped},
      {"text after the last member", Gz + "trailing text\n"},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("bad.gz", r.Bytes);
    const char *Regex = "Cannot read .*bad.gz, the gzip data (ends early|is corrupt)";
    EXPECT_EXIT(ReadSFasta(FileName), ::testing::ExitedWithCode(1), Regex) << r.What;
    EXPECT_EXIT(ReadSeqDB(FileName), ::testing::ExitedWithCode(1), Regex) << r.What;
  }
}

TEST_F(InputStreamTest, ProgressCountsTheCompressedBytes) {
  // Members of 20000 bytes give many reads, so the progress passes through the middle range.
  const std::string Gz = Gzip(MakeSample(3000, 11).Fasta, 20000, true);
  SFasta SF(50000);
  SF.Open(WriteFile("in.fa.gz", Gz));
  EXPECT_TRUE(SF.IsSizeKnown());
  // The size is that of the compressed file, so GetPctDone reaches exactly 100 only once all of it
  // has been consumed.
  EXPECT_EQ(SF.GetFileSize(), Gz.size());
  double Last = 0;
  bool Midway = false;
  while (SF.GetNextSeq() != nullptr) {
    Last = SF.GetPctDone();
    Midway = Midway || (Last > 30 && Last < 70);
    EXPECT_LE(Last, 100.0);
  }
  EXPECT_TRUE(Midway);
  EXPECT_DOUBLE_EQ(Last, 100.0);

  // A pipe has no size: the bytes read are counted instead.
  const uint64 Read = ThroughPipe(Gz, [](const std::string &Name) {
    SFasta P(50000);
    P.Open(Name);
    EXPECT_FALSE(P.IsSizeKnown());
    while (P.GetNextSeq() != nullptr) {
    }
    return P.GetBytesRead();
  });
  // GetBytesRead counts compressed bytes, so after the last record it equals the whole gzip size.
  EXPECT_EQ(Read, Gz.size());
}

TEST_F(InputStreamTest, MissingFileMessagesStay) {
  // Each reader's message is checked exactly as it is written, errno text included for SFasta.
  EXPECT_EXIT(ReadSeqDB(Path("nope.fa")), ::testing::ExitedWithCode(1),
              "ReadAllStdioFile:Cannot open .*nope.fa");
  EXPECT_EXIT(ReadSFasta(Path("nope.fa")), ::testing::ExitedWithCode(1),
              "Cannot open .*nope.fa, errno=2 No such file or directory");
}

// The alphabet guess reads as many whole records as it needs, past the first
// window and from a pipe, and the records it read still come back in order.
TEST_F(InputStreamTest, AlphabetGuessBeyondTheFirstWindow) {
  struct Row {
    unsigned NucleoRecords;
    bool Expected;
  };
  // Of the 15 records, the first NucleoRecords hold one nucleotide letter repeated and the rest
  // hold 'E'. With 5 such records the guess is false, with 6 it is true.
  for (const Row &r : {Row{5, false}, Row{6, true}}) {
    std::string Text;
    Records Want;
    for (unsigned i = 0; i < 15; ++i) {
      const std::string Seq =
          (i < r.NucleoRecords ? std::string(50, "ACGT"[i % 4]) : std::string(50, 'E'));
      Text += ">r" + std::to_string(i) + "\n" + Seq + "\n";
      Want.emplace_back("r" + std::to_string(i), Seq);
    }
    auto Guess = [&](const std::string &Name, unsigned Window) {
      SFasta SF(Window);
      SF.Open(Name);
      const bool Nucleo = SF.IsNucleo();
      Records Got;
      while (const byte *Seq = SF.GetNextSeq())
        Got.emplace_back(SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength()));
      // The records read for the guess must still come back from the first one, in order.
      EXPECT_TRUE(Got == Want) << "window " << Window;
      return Nucleo;
    };
    const std::string FileName = WriteFile("in.fa", Text);
    for (unsigned Window : {60u, 128u, 1000u})
      EXPECT_EQ(Guess(FileName, Window), r.Expected) << r.NucleoRecords << " window " << Window;
    // Through a pipe the guess cannot reopen the input, and BGZF members of 100 bytes cut records
    // apart.
    EXPECT_EQ(ThroughPipe(Gzip(Text, 100, true),
                          [&](const std::string &Name) { return Guess(Name, 128); }),
              r.Expected)
        << r.NucleoRecords << " bgzip through a pipe";
  }
}
