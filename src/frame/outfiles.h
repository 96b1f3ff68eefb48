// Result files are written whole or not at all.
//
// CreateOutputFile opens a temporary file beside the target, named
// "<target>.tmp.XXXXXX"; write to it as to any stream and finish it with
// CloseOutputFile (myutils.h), which stops the run on a failed write and
// renames the temporary over its target. main holds those renames
// (HoldOutputsUntilCommit) until the command has returned and then calls
// CommitOutputFiles, so a run that fails late leaves none of its outputs. A fatal error (Die, CmdLineError)
// or a signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGXFSZ, ...) removes the temporaries instead, so a result that existed
// before the run is left exactly as it was.
//
// Some names are written directly, as a stream, not through a temporary:
// "-" (standard output), a name that stands for one of the process's own
// descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a
// link to one: written through a copy of the descriptor, so "--output
// /dev/stdout >> all.fa" appends), and a target that exists and is not a
// regular file (a terminal, a pipe, /dev/null). A link is followed: the
// temporary is made beside the file the link ends at and renamed onto it,
// which a dangling link thus creates; the link stays. No file is ever made
// in /dev. The log is not a result: it is written in place from the start.
//
// Every option that names a file belongs to one of the lists in
// outfiles.cpp (inputs, comma-separated lists of inputs such as the shard
// files of a merge, outputs): CheckFileOptions, run before the log or any
// output is created, refuses an output that is the same file (device and
// inode, so links and other spellings count) as an input or another output.
//
// Scratch files and folders live only during the run: MakeScratchDir makes a
// private folder with mkdtemp; files made in it are registered with
// AddScratchFile and removed at the end of the run, on a fatal error and on
// those signals, then the folder itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens the output FileName as described above; fatal "Cannot create %s,
// errno=%d %s" when it cannot be made.
FILE *CreateOutputFile(const std::string &FileName);

// Opens FileName for writing in place (the log): "-" and names of the
// process's own descriptors as above, anything else created or emptied.
FILE *CreateDirectFile(const std::string &FileName);

// The descriptor FileName stands for: "-" is 1 for an output and 0 for an
// input; /dev/stdout, /dev/fd/N, /proc/self/fd/N and links to them give N;
// -1 for any other name.
int GetOwnDescriptor(const std::string &FileName, bool IsOutput);

// Called first thing: a standard descriptor (0, 1, 2) that is closed gets
// /dev/null, so that no file of the run takes its number, and is remembered
// as closed: reading "-" then stops with "standard input is closed".
void GuardStandardDescriptors();

// True when descriptor Fd was closed when the run started or is closed now.
bool IsOwnDescriptorClosed(int Fd);

// From now on finished outputs wait for CommitOutputFiles (main).
void HoldOutputsUntilCommit();

// Marks the output stream (its address, now closed) finished; CloseOutputFile
// calls it.
void OutputFileClosed(uintptr_t Stream);

// Renames every finished temporary over its target (called by main once the
// command has returned), then removes the scratch files and folders.
void CommitOutputFiles();

// Removes every temporary, scratch file and scratch folder; the outputs that
// existed before the run are untouched. Called on every fatal stop.
void RemoveTemporaryFiles();

// Installs the handlers that clean up on every signal that ends the process
// by default and is not a fault of the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ) and then end
// the process by the same signal.
void InstallCleanupOnSignals();

// The files an output prefix stands for: --summary_plots P writes
// P + SUMMARY_PLOT_SIZES_SUFFIX and P + SUMMARY_PLOT_IDENTITY_SUFFIX. Both
// take part in the same-file check below.
extern const char *const SUMMARY_PLOT_SIZES_SUFFIX;
extern const char *const SUMMARY_PLOT_IDENTITY_SUFFIX;

// Fatal error naming both options when an output is the same file as an
// input or as another output ("-" as an input is standard input, compared
// by what it reads; two outputs on one descriptor are refused too), and
// "standard input is closed" when "-" is read and it is. Nothing is created
// before it.
void CheckFileOptions();

// True for an option that names an output file or a prefix of output files
// (--vx, --log, --summary_plots, ...), by its name without the dashes.
bool IsOutputFileOption(const std::string &Name);

// A new private folder "<Parent>/vexlin-XXXXXX", removed with its scratch
// files when the run ends in any way.
std::string MakeScratchDir(const std::string &Parent);

// Scratch file Path, removed when the run ends; DropScratchFile removes it at
// once (missing is fine) and forgets it.
void AddScratchFile(const std::string &Path);
void DropScratchFile(const std::string &Path);
// Removes the (empty) scratch folder Path at once and forgets it.
void DropScratchDir(const std::string &Path);
