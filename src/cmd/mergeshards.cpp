// The merge of a sharded run (--mergeshards): the clustering command's
// options as the run's one process would have them, and the shard files of
// every slice; writes the result files that one process writes.

#include "cmd/commands.h"
#include "cmd/shardrun.h"

void CmdMergeShards() {
  if (opt_input.empty()) CmdLineError("--mergeshards needs the run's --input and its options");
  ShardRun Run;
  Run.FromOptions();
  RunClustering(Run);
}
