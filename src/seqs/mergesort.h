// External merge sort of a FASTA file by decreasing length (--mergesort).
//
// The input is cut at record boundaries into partitions of at most --split
// megabytes, written to a private folder made for the run under --tmpdir
// (default $TMPDIR, else the current folder), each sorted in memory
// (SortFastaFile) and then merged by always taking the longest pending
// record; equal lengths come from the lower-numbered partition first. The
// output has each sequence on one line. Every partition file is deleted as
// soon as it is used up, and the folder with whatever is left in it when the
// run ends in any way (a fatal error, SIGINT, SIGTERM, SIGHUP).
#pragma once

#include <string>

// Partition size in bytes for a --split value in megabytes (x 1,000,000,
// truncated toward zero). Fatal when the byte count does not fit in 32 bits
// (negative, not a number, or 4,294,967,296 bytes and above).
unsigned GetSplitBytes(double SplitMb);

// Temporary file of partition j: "<folder>/<Prefix>.<j>.tmp", the folder
// being the run's private one ("." before it is made). The unsorted
// partition has the prefix "split", the sorted one "split_sorted".
std::string GetSplitFileName(unsigned j, const char *Prefix);

// Offset of the '>' where a full partition buffer is cut: the last '>' at a
// position above 0 that begins a line (follows a newline or a carriage
// return, which both end a label). 0 when there is none.
unsigned FindLastRecordStart(const unsigned char *Buffer, unsigned Bytes);
