// The option table: one row per option, in registration order.
// Include with the row macros defined; every macro not defined is ignored.
//   FLAG(name, short, help)                       flag, off by default
//   ONOFF(name, short, default, help)             on/off flag with a "--no" form
//   UNS(name, short, default, min, max, help)     32-bit unsigned
//   STR(name, short, default, help)               text
//   FLT(name, short, default, min, max, help)     double
// The parser refuses a value outside [min, max]. An option that names a
// file is also listed in outfiles.cpp (input or output). Every option is
// also named in the rows of the commands that take it (cmd/commands.cpp);
// a new command option is also a row there and has its lines in the usage
// text (entry.cpp).
#ifndef FLAG
#define FLAG(Name, Short, Help)
#endif
#ifndef ONOFF
// A kind the includer leaves undefined expands to nothing, so an includer that handles only some
// kinds defines just those macros and the other rows vanish. The #undef lines at the end let the
// next includer start afresh. For ONOFF, Default is the value when neither the plain nor the
// "--no" form is given; wordcountreject and fastalign, for example, start on.
#define ONOFF(Name, Short, Default, Help)
#endif
#ifndef UNS
// 4294967295u is the largest 32-bit unsigned, so as Max it sets no upper bound. A default may lie
// outside [Min, Max], because only given values are tested. For example, w and k default to 0,
// below their minimum of 1, and keep that value until SetDerivedOptions replaces it.
#define UNS(Name, Short, Default, Min, Max, Help)
#endif
#ifndef STR
// An empty default means the option was not given. Each command is chosen by its STR value being
// non-empty, so a command given as "--sort=" is refused by CheckCommandOptions rather than
// silently passed over. tmpdir, types, idchar and diffchar are the rows with a non-empty default.
#define STR(Name, Short, Default, Help)
#endif
#ifndef FLT
// Min and Max are inclusive, so id accepts exactly 0 and exactly 1. parent_abundance accepts 0,
// which CmdTandor refuses with its own more-than-0 test. main repeats the --id range test in a
// form that also rejects a value that is not a number.
#define FLT(Name, Short, Default, Min, Max, Help)
#endif

// Each row becomes the opt_ value the code reads, such as opt_w for the row named w. The code
// reads optset_ flags beside them, such as optset_w, to tell a given value from the default. FLAG
// rows have no default column and start off.
FLAG(compilerinfo, "-", "Write info about compiler types and #defines to stdout.")
FLAG(quiet, "q", "Turn off progress messages.")
FLAG(logopts, "-", "Log options.")
FLAG(help, "h", "Display command-line options.")
STR(log, "-", "", "Log file name.")
STR(input, "i", "", "Input file name")
STR(report, "o", "", "")
STR(reportx, "o", "", "")
STR(test, "-", "", "")
STR(lib, "-", "", "Compare input to this library")
STR(sort, "-", "", "Sort sequences by length")
STR(output, "-", "", "Output file (format varies by command)")
STR(vx, "-", "", "Output file")
STR(clstr2vx, "-", "", "")
STR(vx2clstr, "-", "", "")
STR(vx2fasta, "-", "", "")
STR(mergesort, "-", "", "")
STR(tmpdir, "-", ".", "")
STR(staralign, "-", "", "")
STR(sortvx, "-", "", "")
STR(blastout, "-", "", "Output file, blast-like format")
STR(fastapairs, "-", "", "Output file, FASTA pairs")
STR(tabular, "-", "", "Output file, BLAST tabular hits (12 columns)")
STR(reps, "-", "", "Output file, representative sequences (FASTA)")
STR(clusters, "-", "", "Output file, representative and member labels (tab-separated)")
STR(clstr, "-", "", "Output file, cluster listing (tab-separated form)")
STR(summary, "-", "", "Output file, run summary (JSON)")
STR(summary_plots, "-", "", "Output file prefix, cluster-size and identity plots (JSON)")
STR(shard, "-", "", "Search only slice i/N of the queries (by record position)")
STR(shardout, "-", "", "Output file, the shard's search outcomes (with --shard or --chunk)")
STR(mergeshards, "-", "", "Join shard files (comma-separated) into the outputs of one run")
STR(chunk, "-", "", "Clustering cut into chunks: work on chunk j/J of the queries")
STR(chunkstate, "-", "", "Outcome files of the chunks before --chunk (comma-separated)")
STR(chunksearches, "-", "", "Search files of the slices of --chunk (comma-separated)")
STR(chunkindex, "-", "", "Word index of the seeds before --chunk (--chunkindexout of the chunk before)")
STR(chunkindexout, "-", "", "Output file, the word index of the seeds through --chunk (in-order step)")
STR(types, "-", "SH", "")
STR(idchar, "-", "|", "")
STR(diffchar, "-", " ", "")
STR(tandor, "-", "", "")
STR(savechunks, "-", "", "")
STR(quarn, "-", "", "")
STR(threeway, "-", "", "")
STR(gapopen, "-", "", "")
STR(gapext, "-", "", "")
STR(guide, "-", "", "")
STR(derep, "-", "", "Collapse identical sequences into uniques with ;size=N labels")
STR(table, "-", "", "Output file, count table: library sequences by samples (tab-separated)")
STR(biom, "-", "", "Output file, the count table as BIOM 1.0 (JSON)")
STR(sample, "-", "", "Sample name of every query without a ;sample= label field")
STR(linkage, "-", "", "")
UNS(band, "-", 16, 0, 4294967295u, "D.P. band radius (0=don't band)")
UNS(minlen, "-", 10, 1, 4294967295u, "Minimum sequence length")
UNS(maxlen, "-", 10000, 0, 4294967295u, "Maximum sequence length (0 = no limit)")
UNS(w, "-", 0, 1, 4294967295u, "")
UNS(k, "-", 0, 1, 4294967295u, "")
UNS(stepwords, "-", 8, 0, 4294967295u, "")
UNS(maxaccepts, "-", 1, 0, 4294967295u, "")
UNS(maxrejects, "-", 8, 0, 4294967295u, "")
UNS(hsp, "-", 32, 1, 4294967295u, "")
UNS(bump, "-", 50, 0, 100, "")
UNS(rowlen, "-", 64, 0, 4294967295u, "Row length for blast-like alignment formats")
UNS(idprefix, "-", 0, 0, 4294967295u, "")
UNS(chunks, "-", 20, 2, 4294967295u, "")
UNS(minchunk, "-", 32, 2, 4294967295u, "")
UNS(minsnps, "-", 8, 1, 4294967295u, "")
UNS(threads, "-", 1, 0, 1024, "Number of threads (0 = every core the process may use)")
UNS(minsize, "-", 1, 1, 4294967295u, "Dereplication: drop uniques of smaller size")
UNS(maxinsert, "-", 1024, 0, 4294967295u,
    "Star alignment: clusters with more insertion columns are skipped (0 = no limit)")
ONOFF(trace, "-", false, "")
ONOFF(logmemgrows, "-", false, "")
ONOFF(trunclabels, "-", false, "Truncate FASTA labels at first whitespace")
ONOFF(verbose, "-", false, "")
ONOFF(wordcountreject, "-", true, "")
ONOFF(ovchunks, "-", false, "")
ONOFF(rev, "-", false, "")
ONOFF(output_rejects, "-", false, "")
ONOFF(blast_termgaps, "-", false, "")
ONOFF(fastalign_chime, "-", false, "")
ONOFF(logbadhsps, "-", false, "")
ONOFF(fastalign, "-", true, "")
FLT(id, "-", 0.9, 0.0, 1.0, "Fractional identity threshold for clustering")
FLT(match, "-", 2.0, 0.0, MAX_FLOAT_OPT, "Match score (nucleotides only)")
FLT(mismatch, "-", -1.0, -MAX_FLOAT_OPT, 0.0, "Mismatch score (nucleotides only)")
FLT(hspscore, "-", 1.0, 0.0, MAX_FLOAT_OPT, "")
FLT(split, "-", 1000.0, 0.000001, 4294.967295, "Split size for --mergesort")
FLT(mint, "-", 16.0, 1.0, MAX_FLOAT_OPT, "")
FLT(minh, "-", 0.6, 0.0, 1.0, "")
FLT(parent_abundance, "-", 2.0, 0.0, MAX_FLOAT_OPT,
    "De novo chimeras: a parent is at least this many times as abundant as the query")
FLT(cov_short, "-", 0.0, 0.0, 1.0, "Least fraction of the shorter sequence a hit's alignment covers")
FLT(cov_long, "-", 0.0, 0.0, 1.0, "Least fraction of the longer sequence a hit's alignment covers")
FLAG(amino, "-", "")
FLAG(nucleo, "-", "")
FLAG(usersort, "-", "")
FLAG(sortinput, "-", "Sort the input by decreasing length inside the clustering run")
FLAG(exact, "-", "")
FLAG(optimal, "-", "")
FLAG(version, "-", "Print version number and exit")
FLAG(svnmods, "-", "Print version number and exit")
FLAG(libonly, "-", "")
FLAG(allhits, "-", "")
FLAG(self, "-", "")
FLAG(check_fast, "-", "")
FLAG(clusters_header, "-", "Header line in --clusters")
FLAG(abundance, "-", "Sequences weigh their ;size=N (sorting order, cluster sizes)")

#undef FLAG
#undef ONOFF
#undef UNS
#undef STR
#undef FLT
