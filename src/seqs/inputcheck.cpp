/*
 * Dies when FileName is a directory. An error during the check, held in ec, counts as not a
 * directory.
 */
#include "seqs/inputcheck.h"

#include "frame/myutils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

void DieIfDirectory(const std::string &FileName) {
  std::error_code ec;
  if (std::filesystem::is_directory(FileName, ec))
    Die("Cannot open %s, errno=%d %s", FileName.c_str(), EISDIR, strerror(EISDIR));
}
