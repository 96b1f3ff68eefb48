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
    {"guide", &opt_guide},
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
    {"summary", &opt_summary},   {"shardout", &opt_shardout},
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

const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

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

// The file a name stands for: the file itself when it exists, else its
// folder and base name (so that two spellings of one new name match).
struct FileKey {
  dev_t Dev = 0;
  ino_t Ino = 0;
  std::string Base;  // empty when the file exists
  bool Valid = false;

  bool operator==(const FileKey &k) const {
    return Valid && k.Valid && Dev == k.Dev && Ino == k.Ino && Base == k.Base;
  }
};

FileKey GetFileKey(const std::string &Name, bool IsOutput) {
  FileKey Key;
  struct stat st;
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
  struct stat Dir;
  if (stat(DirName(Name).c_str(), &Dir) != 0) return Key;
  Key.Dev = Dir.st_dev;
  Key.Ino = Dir.st_ino;
  Key.Base = BaseName(Name);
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
  struct stat st;
  const bool Exists = (stat(FileName.c_str(), &st) == 0);
  if (Exists && S_ISDIR(st.st_mode))
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), EISDIR, strerror(EISDIR));
  if (Exists && !S_ISREG(st.st_mode)) return CreateStdioFile(FileName);

  // A link is followed, so that the file it names gets the result and the
  // link stays.
  std::string Target = FileName;
  struct stat lst;
  if (lstat(FileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char *Real = realpath(FileName.c_str(), nullptr);
    if (Real != nullptr) {
      Target = Real;
      free(Real);
    }
  }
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
