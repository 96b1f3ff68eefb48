// A de novo chunk's outcome file as the state of the next chunk's in-order
// step: the seeds it rebuilds must be those the step's search records were
// made against, and every number it holds is checked before use.
#include "shard_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  shardfix::Make();
  shardfix::PutSealed("e1.shard", Data, Size);
  shardfix::Run(shardfix::Plus(shardfix::DeNovo(),
                               {"--chunk", "2/2", "--chunkstate", "e1.shard", "--chunksearches",
                                "c2s1.shard", "--shardout", "e2.shard"}));
  return 0;
}
