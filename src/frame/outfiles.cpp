// Result files written through temporaries, scratch files and folders, the
// clean-up on fatal stops and signals, and the same-file check of the file
// options.
#include "outfiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "myutils.h"

namespace {

// Options naming files the run reads, and files it writes. Every option
// that names a file belongs here.
struct FileOption {
  const char *Name;
  const std::string *Value;
};

const FileOption g_InputFileOptions[] = {
    {"input", &opt_input},       {"lib", &opt_lib},
    {"sort", &opt_sort},         {"mergesort", &opt_mergesort},
    {"vx2clstr", &opt_vx2clstr}, {"clstr2vx", &opt_clstr2vx},
    {"vx2fasta", &opt_vx2fasta}, {"staralign", &opt_staralign},
    {"sortvx", &opt_sortvx},     {"tandor", &opt_tandor},
    {"guide", &opt_guide},       {"derep", &opt_derep},
    {"chunkindex", &opt_chunkindex},
};

// Options naming a comma-separated list of input files (the shard files of
// a sharded run).
const FileOption g_InputListOptions[] = {
    {"mergeshards", &opt_mergeshards},
    {"chunkstate", &opt_chunkstate},
    {"chunksearches", &opt_chunksearches},
};

const FileOption g_OutputFileOptions[] = {
    {"log", &opt_log},           {"output", &opt_output},         {"vx", &opt_vx},
    {"blastout", &opt_blastout}, {"fastapairs", &opt_fastapairs}, {"report", &opt_report},
    {"reportx", &opt_reportx},   {"savechunks", &opt_savechunks}, {"threeway", &opt_threeway},
    {"reps", &opt_reps},         {"clusters", &opt_clusters},     {"clstr", &opt_clstr},
    {"summary", &opt_summary},   {"shardout", &opt_shardout}, {"tabular", &opt_tabular},
    {"table", &opt_table},       {"biom", &opt_biom},
    {"chunkindexout", &opt_chunkindexout},
};

// Options naming a prefix of several output files, and the suffixes that
// complete the names.
struct PrefixOption {
  const char *Name;
  const std::string *Value;
  std::vector<const char *> Suffixes;
};

const PrefixOption g_OutputPrefixOptions[] = {
    {"summary_plots",
     &opt_summary_plots,
     {SUMMARY_PLOT_SIZES_SUFFIX, SUMMARY_PLOT_IDENTITY_SUFFIX}},
};

// An output being written: its temporary, renamed over Target at the end.
struct PendingOutput {
  std::string Target;
  std::string Temp;
  FILE *File = nullptr;
  bool Closed = false;
};

std::vector<PendingOutput> g_Pending;
bool g_HoldOutputs = false;

// Everything to remove when the run fails: temporaries and scratch files
// first, then scratch folders. Plain C texts, so that the signal handler can
// walk the lists; the lists change only while the handled signals are
// blocked.
std::vector<char *> g_DoomedFiles;
std::vector<char *> g_DoomedDirs;

// Every signal that ends the process by default and does not report a
// fault of the program itself: a user's Ctrl-C or Ctrl-\, kill, a closed
// terminal or pipe, a timer, and the limits of ulimit -t and ulimit -f.
const int CLEANUP_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                               SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// Blocks the handled signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t Set;
    sigemptyset(&Set);
    for (int Sig : CLEANUP_SIGNALS) sigaddset(&Set, Sig);
    sigprocmask(SIG_BLOCK, &Set, &m_Old);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &m_Old, nullptr); }

 private:
  sigset_t m_Old;
};

void AddPath(std::vector<char *> &List, const std::string &Path) {
  char *Copy = strdup(Path.c_str());
  if (Copy == nullptr) Die("Out of memory");
  SignalBlock Block;
  List.push_back(Copy);
}

// Forgets Path; true when it was listed.
bool ForgetPath(std::vector<char *> &List, const std::string &Path) {
  SignalBlock Block;
  for (size_t i = 0; i < List.size(); ++i) {
    if (Path == List[i]) {
      free(List[i]);
      List.erase(List.begin() + long(i));
      return true;
    }
  }
  return false;
}

// Only calls that are safe in a signal handler.
void RemoveListed() {
  for (char *Path : g_DoomedFiles) unlink(Path);
  for (size_t i = g_DoomedDirs.size(); i > 0; --i) rmdir(g_DoomedDirs[i - 1]);
}

void OnSignal(int Sig) {
  RemoveListed();
  signal(Sig, SIG_DFL);
  raise(Sig);
}

std::string DirName(const std::string &Path) {
  size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

std::string BaseName(const std::string &Path) {
  size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The standard descriptors that were closed when the run started.
bool g_ClosedAtStart[3] = {false, false, false};

bool IsClosed(int Fd) {
  if (Fd >= 0 && Fd < 3 && g_ClosedAtStart[Fd]) return true;
  return fcntl(Fd, F_GETFD) < 0;
}

[[noreturn]] void DieClosed(const std::string &Name, int Fd) {
  static const char *const STANDARD[3] = {"standard input", "standard output",
                                          "standard error"};
  if (Fd < 3) Die("%s is closed", STANDARD[Fd]);
  Die("Cannot use %s: descriptor %d is closed", Name.c_str(), Fd);
}

// N when Path is /proc/<this process>/fd/N or /proc/<pid>/task/<tid>/fd/N,
// its folder spelled in any way (/dev/fd, /proc/self/fd); else -1.
int DescriptorInProcFolder(const std::string &Path) {
  const std::string Base = BaseName(Path);
  if (Base.empty() || Base.size() > 9 || Base.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  char *Real = realpath(DirName(Path).c_str(), nullptr);
  if (Real == nullptr) return -1;
  const std::string Dir = Real;
  free(Real);
  const std::string Own = "/proc/" + std::to_string(getpid()) + "/";
  if (Dir.compare(0, Own.size(), Own) != 0) return -1;
  const std::string Rest = Dir.substr(Own.size());
  const bool Match =
      (Rest == "fd" || (Rest.compare(0, 5, "task/") == 0 && Rest.size() > 8 &&
                        Rest.compare(Rest.size() - 3, 3, "/fd") == 0));
  return Match ? atoi(Base.c_str()) : -1;
}

// Follows Name through its links, one at a time. Returns N when the name
// stands for descriptor N of this process; else -1, with Final the path the
// links end at (Name itself when it is no link), which need not exist.
int FollowLinks(const std::string &Name, std::string &Final) {
  std::string Path = Name;
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int Hop = 0; Hop <= 40; ++Hop) {
    const int Fd = DescriptorInProcFolder(Path);
    if (Fd >= 0) return Fd;
    struct stat st;
    if (lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> To(PATH_MAX + 1);
    const ssize_t n = readlink(Path.c_str(), To.data(), To.size() - 1);
    if (n <= 0) break;
    const std::string Link(To.data(), size_t(n));
    Path = (Link[0] == '/' ? Link : DirName(Path) + "/" + Link);
  }
  Final = Path;
  return -1;
}

// A file made in /dev would sit among the devices (and a rename there could
// replace one); /dev/shm is an ordinary memory file system.
bool IsDeviceFolder(const std::string &Dir) {
  char *Real = realpath(Dir.c_str(), nullptr);
  if (Real == nullptr) return false;
  const std::string d = Real;
  free(Real);
  auto Under = [&d](const char *Top) {
    const size_t n = strlen(Top);
    return d.compare(0, n, Top) == 0 && (d.size() == n || d[n] == '/');
  };
  return Under("/dev") && !Under("/dev/shm");
}

[[noreturn]] void DieInDevices(const std::string &Name) {
  Die("Cannot create %s: no file is ever made in /dev (give an existing device or another "
      "folder)",
      Name.c_str());
}

// A stream on a copy of descriptor Fd, written where the descriptor points
// (so that an output opened for appending is appended to).
FILE *OpenDescriptorStream(const std::string &Name, int Fd) {
  const int Flags = IsClosed(Fd) ? -1 : fcntl(Fd, F_GETFL);
  if (Flags < 0) DieClosed(Name, Fd);
  if ((Flags & O_ACCMODE) == O_RDONLY)
    Die("Cannot write %s: descriptor %d is open for reading only", Name.c_str(), Fd);
  const int Copy = fcntl(Fd, F_DUPFD_CLOEXEC, 3);
  FILE *f = (Copy >= 0 ? fdopen(Copy, "wb") : nullptr);
  if (f == nullptr) {
    const int e = errno;
    if (Copy >= 0) close(Copy);
    Die("Cannot create %s, errno=%d %s", Name.c_str(), e, strerror(e));
  }
  AttachFileBuffer(f);
  return f;
}

// The file a name stands for: the file itself when it exists, else its
// folder and base name (so that two spellings of one new name match).
struct FileKey {
  dev_t Dev = 0;
  ino_t Ino = 0;
  std::string Base;  // empty when the file exists
  int Fd = -1;       // an output written to this descriptor, not a regular file
  bool Valid = false;

  bool operator==(const FileKey &k) const {
    return Valid && k.Valid && Dev == k.Dev && Ino == k.Ino && Base == k.Base && Fd == k.Fd;
  }
};

FileKey GetFileKey(const std::string &Name, bool IsOutput) {
  FileKey Key;
  struct stat st;
  std::string Final;
  const int Fd = (Name == "-" ? (IsOutput ? 1 : 0) : FollowLinks(Name, Final));
  if (Fd >= 0) {
    // Standard input is compared like any input; two outputs on one
    // descriptor would mix their lines.
    if (IsClosed(Fd) || fstat(Fd, &st) != 0) DieClosed(Name, Fd);
    if (IsOutput && !S_ISREG(st.st_mode)) {
      Key.Fd = Fd;
    } else {
      Key.Dev = st.st_dev;
      Key.Ino = st.st_ino;
    }
    Key.Valid = true;
    return Key;
  }
  if (stat(Name.c_str(), &st) == 0) {
    // Outputs that are not regular files (a terminal, /dev/null) may be
    // shared; an input is compared whatever it is.
    if (IsOutput && !S_ISREG(st.st_mode)) return Key;
    Key.Dev = st.st_dev;
    Key.Ino = st.st_ino;
    Key.Valid = true;
    return Key;
  }
  if (!IsOutput || errno != ENOENT) return Key;
  // A new file is named by its folder and base name, where the links end.
  struct stat Dir;
  if (stat(DirName(Final).c_str(), &Dir) != 0) return Key;
  Key.Dev = Dir.st_dev;
  Key.Ino = Dir.st_ino;
  Key.Base = BaseName(Final);
  Key.Valid = !Key.Base.empty();
  return Key;
}

mode_t GetUmask() {
  const mode_t Mask = umask(0);
  umask(Mask);
  return Mask;
}

}  // namespace

const char *const SUMMARY_PLOT_SIZES_SUFFIX = "_cluster_sizes_mqc.json";
const char *const SUMMARY_PLOT_IDENTITY_SUFFIX = "_identity_mqc.json";

FILE *CreateOutputFile(const std::string &FileName) {
  std::string Final;
  const int Fd = (FileName == "-" ? 1 : FollowLinks(FileName, Final));
  if (Fd >= 0) return OpenDescriptorStream(FileName, Fd);
  struct stat st;
  const bool Exists = (stat(Final.c_str(), &st) == 0);
  if (!Exists && errno != ENOENT) {
    const int e = errno;
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
  if (Exists && S_ISDIR(st.st_mode))
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), EISDIR, strerror(EISDIR));
  if (Exists && !S_ISREG(st.st_mode)) return CreateStdioFile(FileName);

  // A link is followed, so that the file it names gets the result (made
  // when the link dangles) and the link stays.
  std::string Target = FileName;
  if (Final != FileName) {
    char *Dir = realpath(DirName(Final).c_str(), nullptr);
    if (Dir == nullptr) {
      const int e = errno;
      Die("Cannot create %s, errno=%d %s", FileName.c_str(), e, strerror(e));
    }
    Target = (strcmp(Dir, "/") == 0 ? "" : std::string(Dir)) + "/" + BaseName(Final);
    free(Dir);
  }
  if (IsDeviceFolder(DirName(Target))) DieInDevices(FileName);
  std::string Temp = Target + ".tmp.XXXXXX";
  if (BaseName(Temp).size() > NAME_MAX) Temp = DirName(Target) + "/vexlin.tmp.XXXXXX";
  std::vector<char> Template(Temp.begin(), Temp.end());
  Template.push_back(0);
  int fd = -1;
  {
    // The name is listed before a signal can find the file unlisted.
    SignalBlock Block;
    fd = mkstemp(Template.data());
    if (fd >= 0) {
      Temp = Template.data();
      AddPath(g_DoomedFiles, Temp);
    }
  }
  if (fd < 0) {
    const int e = errno;
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
  fchmod(fd, Exists ? (st.st_mode & 07777) : (0666 & ~GetUmask()));
  FILE *f = fdopen(fd, "wb+");
  if (f == nullptr) {
    const int e = errno;
    close(fd);
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
  AttachFileBuffer(f);
  PendingOutput Out;
  Out.Target = Target;
  Out.Temp = Temp;
  Out.File = f;
  g_Pending.push_back(Out);
  return f;
}

namespace {

void Commit(const PendingOutput &Out) {
  if (rename(Out.Temp.c_str(), Out.Target.c_str()) != 0) {
    const int e = errno;
    Die("Cannot rename %s to %s, errno=%d %s", Out.Temp.c_str(), Out.Target.c_str(), e,
        strerror(e));
  }
  ForgetPath(g_DoomedFiles, Out.Temp);
}

}  // namespace

void HoldOutputsUntilCommit() { g_HoldOutputs = true; }

void OutputFileClosed(uintptr_t Stream) {
  for (size_t i = 0; i < g_Pending.size(); ++i) {
    PendingOutput &Out = g_Pending[i];
    if (uintptr_t(Out.File) != Stream || Out.Closed) continue;
    Out.Closed = true;
    if (!g_HoldOutputs) {
      const PendingOutput Done = Out;
      g_Pending.erase(g_Pending.begin() + long(i));
      Commit(Done);
    }
    return;
  }
}

void CommitOutputFiles() {
  for (const PendingOutput &Out : g_Pending)
    if (!Out.Closed) Die("Output %s was not finished", Out.Target.c_str());
  for (const PendingOutput &Out : g_Pending) Commit(Out);
  g_Pending.clear();
  RemoveTemporaryFiles();
}

void RemoveTemporaryFiles() {
  SignalBlock Block;
  RemoveListed();
  for (char *p : g_DoomedFiles) free(p);
  for (char *p : g_DoomedDirs) free(p);
  g_DoomedFiles.clear();
  g_DoomedDirs.clear();
  g_Pending.clear();
}

void GuardStandardDescriptors() {
  for (int Fd = 0; Fd < 3; ++Fd) {
    if (fcntl(Fd, F_GETFD) >= 0 || errno != EBADF) continue;
    g_ClosedAtStart[Fd] = true;
    // /dev/null holds the number, so that no file of the run takes it: a
    // result would otherwise get what is meant for the closed stream.
    const int Null = open("/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY);
    if (Null >= 0 && Null != Fd) {
      dup2(Null, Fd);
      close(Null);
    }
  }
}

bool IsOwnDescriptorClosed(int Fd) { return IsClosed(Fd); }

FILE *CreateDirectFile(const std::string &FileName) {
  std::string Final;
  const int Fd = (FileName == "-" ? 1 : FollowLinks(FileName, Final));
  if (Fd >= 0) return OpenDescriptorStream(FileName, Fd);
  struct stat st;
  if (stat(Final.c_str(), &st) != 0 && errno == ENOENT && IsDeviceFolder(DirName(Final)))
    DieInDevices(FileName);
  return CreateStdioFile(FileName);
}

int GetOwnDescriptor(const std::string &FileName, bool IsOutput) {
  if (FileName == "-") return IsOutput ? 1 : 0;
  std::string Final;
  return FollowLinks(FileName, Final);
}

void InstallCleanupOnSignals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int Sig : CLEANUP_SIGNALS) sigaddset(&sa.sa_mask, Sig);
  for (int Sig : CLEANUP_SIGNALS) {
    // A signal the caller chose to ignore stays ignored.
    struct sigaction Old;
    if (sigaction(Sig, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN) continue;
    sigaction(Sig, &sa, nullptr);
  }
}

bool IsOutputFileOption(const std::string &Name) {
  for (const FileOption &o : g_OutputFileOptions)
    if (Name == o.Name) return true;
  for (const PrefixOption &o : g_OutputPrefixOptions)
    if (Name == o.Name) return true;
  return false;
}

void CheckFileOptions() {
  struct Named {
    const char *Role;
    const char *Name;
    std::string Value;
    FileKey Key;
  };
  std::vector<Named> Files;
  for (const FileOption &o : g_InputFileOptions)
    if (!o.Value->empty())
      Files.push_back({"input", o.Name, *o.Value, GetFileKey(*o.Value, false)});
  for (const FileOption &o : g_InputListOptions) {
    const std::string &List = *o.Value;
    for (size_t Pos = 0; Pos < List.size();) {
      size_t Comma = List.find(',', Pos);
      if (Comma == std::string::npos) Comma = List.size();
      const std::string Name = List.substr(Pos, Comma - Pos);
      if (!Name.empty()) Files.push_back({"input", o.Name, Name, GetFileKey(Name, false)});
      Pos = Comma + 1;
    }
  }
  for (const FileOption &o : g_OutputFileOptions)
    if (!o.Value->empty())
      Files.push_back({"output", o.Name, *o.Value, GetFileKey(*o.Value, true)});
  for (const PrefixOption &o : g_OutputPrefixOptions) {
    if (o.Value->empty()) continue;
    if (*o.Value == "-")
      CmdLineError("--%s names the start of %u files; standard output ('-') cannot hold them",
                   o.Name, unsigned(o.Suffixes.size()));
    for (const char *Suffix : o.Suffixes) {
      const std::string Name = *o.Value + Suffix;
      Files.push_back({"output", o.Name, Name, GetFileKey(Name, true)});
    }
  }
  for (size_t j = 0; j < Files.size(); ++j) {
    if (strcmp(Files[j].Role, "output") != 0) continue;
    for (size_t i = 0; i < j; ++i) {
      if (!(Files[i].Key == Files[j].Key)) continue;
      // Two inputs may well be one file; an output may be neither.
      Die("--%s %s and --%s %s are the same file", Files[i].Name, Files[i].Value.c_str(),
          Files[j].Name, Files[j].Value.c_str());
    }
  }
}

std::string MakeScratchDir(const std::string &Parent) {
  if (IsDeviceFolder(Parent.empty() ? "." : Parent)) DieInDevices(Parent + "/vexlin-XXXXXX");
  std::string Path = (Parent.empty() ? std::string(".") : Parent) + "/vexlin-XXXXXX";
  std::vector<char> Template(Path.begin(), Path.end());
  Template.push_back(0);
  bool Made = false;
  {
    SignalBlock Block;
    if (mkdtemp(Template.data()) != nullptr) {
      AddPath(g_DoomedDirs, Template.data());
      Made = true;
    }
  }
  if (!Made) {
    const int e = errno;
    Die("Cannot create a temporary folder in %s, errno=%d %s", Parent.c_str(), e, strerror(e));
  }
  return Template.data();
}

void AddScratchFile(const std::string &Path) { AddPath(g_DoomedFiles, Path); }

void DropScratchFile(const std::string &Path) {
  ForgetPath(g_DoomedFiles, Path);
  if (unlink(Path.c_str()) != 0 && errno != ENOENT) {
    const int e = errno;
    Die("remove(%s) failed, errno=%d %s", Path.c_str(), e, strerror(e));
  }
}

void DropScratchDir(const std::string &Path) {
  ForgetPath(g_DoomedDirs, Path);
  if (rmdir(Path.c_str()) != 0 && errno != ENOENT) {
    const int e = errno;
    Die("Cannot remove folder %s, errno=%d %s", Path.c_str(), e, strerror(e));
  }
}
