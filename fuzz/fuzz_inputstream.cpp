// The input stream (gzip, FASTQ, plain text) under any bytes. The first byte
// chooses whether the rest is stored as given or gzipped into members of a
// size it also chooses, the second the size of the reads. The text read in
// small pieces must equal the text read in one piece, both must end the same
// way (the same fatal message or none), and a gzipped file must give what
// the same bytes give uncompressed.
#include "fuzz_common.h"
#include "seqs/inputstream.h"

#include <zlib.h>

#include <vector>

namespace {

struct ReadResult {
  bool Ok = false;
  std::string Message;
  std::string Text;
};

ReadResult ReadAll(const std::string &Path, unsigned Piece) {
  ReadResult r;
  r.Ok = RunFatalAware(
      [&] {
        InputStream In;
        In.Open(Path);
        std::vector<byte> Buffer(Piece);
        for (;;) {
          const unsigned n = In.Read(Buffer.data(), Piece);
          r.Text.append((const char *)Buffer.data(), n);
          if (n < Piece) break;
        }
        if (In.Read(Buffer.data(), Piece) != 0) HarnessFailure("bytes after the end");
        if (In.IsFastq() && !r.Text.empty() && r.Text[0] != '>')
          HarnessFailure("FASTQ text not FASTA");
      },
      &r.Message);
  return r;
}

std::string GzipMembers(const uint8_t *Data, size_t Size, size_t MemberBytes) {
  std::string Out;
  size_t Pos = 0;
  do {
    const size_t n = (Size - Pos < MemberBytes ? Size - Pos : MemberBytes);
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      HarnessFailure("deflateInit2");
    std::string Member(deflateBound(&z, uLong(n)) + 32, '\0');
    z.next_in = (Bytef *)(Data + Pos);
    z.avail_in = uInt(n);
    z.next_out = (Bytef *)Member.data();
    z.avail_out = uInt(Member.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) HarnessFailure("deflate");
    Member.resize(z.total_out);
    deflateEnd(&z);
    Out += Member;
    Pos += n;
  } while (Pos < Size);
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  ResetOptions();
  if (Size < 2) return 0;
  const bool Compress = (Data[0] & 1) != 0;
  const size_t MemberBytes = 1 + (Data[0] >> 1) * 13;
  const unsigned Piece = 1u + Data[1];
  const uint8_t *Body = Data + 2;
  const size_t BodySize = Size - 2;

  const std::string Path = WriteScratchFile("in", Body, BodySize);
  const ReadResult Whole = ReadAll(Path, 1u << 20);
  const ReadResult Small = ReadAll(Path, Piece);
  if (Whole.Ok != Small.Ok || Whole.Message != Small.Message)
    HarnessFailure("pieces of %u end otherwise: '%s' / '%s'", Piece, Whole.Message.c_str(),
                   Small.Message.c_str());
  // A fatal error ends the run, so the text read before it is never used.
  if (Whole.Ok && Whole.Text != Small.Text) HarnessFailure("pieces of %u give other text", Piece);

  if (Compress) {
    WriteScratchFile("in", GzipMembers(Body, BodySize, MemberBytes));
    const ReadResult Gz = ReadAll(Path, Piece);
    // A body that is itself gzip is read once more after inflating: only
    // plain bodies must read alike.
    if (BodySize >= 2 && Body[0] == 0x1f && Body[1] == 0x8b) return 0;
    if (Gz.Ok != Whole.Ok || Gz.Message != Whole.Message)
      HarnessFailure("gzip ends otherwise: '%s' / '%s'", Whole.Message.c_str(), Gz.Message.c_str());
    if (Whole.Ok && Gz.Text != Whole.Text) HarnessFailure("gzip gives other text");
  }
  return 0;
}
