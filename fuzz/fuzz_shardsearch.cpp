// A de novo chunk's search records in its in-order step: the replay counts
// the words of each record in the word index and walks its candidates and
// alignments, so each word, entry, count and path is checked first.
#include "shard_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  shardfix::Make();
  shardfix::PutSealed("c2s1.shard", Data, Size);
  shardfix::Run(shardfix::Plus(shardfix::DeNovo(),
                               {"--chunk", "2/2", "--chunkstate", "e1.shard", "--chunksearches",
                                "c2s1.shard", "--shardout", "e2.shard"}));
  return 0;
}
