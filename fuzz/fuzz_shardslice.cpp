// A library slice's shard file (search outcomes) in the merge of a library
// search, with the other slice whole: every hit, strand, identity and path
// it holds reaches the result writers only after the reader's checks.
#include "shard_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  shardfix::Make();
  shardfix::PutSealed("s1.shard", Data, Size);
  shardfix::Run(shardfix::Plus(shardfix::LibOnly(), {"--mergeshards", "s1.shard,s2.shard"}));
  return 0;
}
