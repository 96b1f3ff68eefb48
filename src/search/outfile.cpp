#include "search/outfile.h"

#include <cerrno>
#include <cstring>

#include "frame/myutils.h"

void CloseOutputFile(FILE *f, const std::string &FileName) {
  if (f == nullptr) return;
  errno = 0;
  bool Failed = (fflush(f) != 0);
  int e = errno;
  // The stream keeps the error of a write that failed while its buffer was
  // emptied earlier; fclose alone does not report it.
  if (ferror(f)) Failed = true;
  if (Failed) Die("Error writing %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  CloseStdioFile(f);
}
