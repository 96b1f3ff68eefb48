// The unit tests' kit: scratch folders, whole files, log capture, path cover.
#include "kit/testkit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string g_ScratchDir;  // the running test's folder; empty between tests

bool KeepScratch() {
  const char *Keep = getenv("VEXLIN_KEEP_SCRATCH");
  return Keep != nullptr && *Keep != 0;
}

// Folder names keep letters, digits, '-' and '.' of the tag.
std::string Sanitized(const std::string &Tag) {
  std::string s;
  for (char c : Tag) s += (isalnum((unsigned char)c) || c == '-' || c == '.') ? c : '_';
  return s.substr(0, 80);
}

// A test may leave a folder it made unreadable; the owner may always give
// the rights back, so the removal never stops half way.
void RemoveTree(const fs::path &Root) {
  std::error_code ec;
  fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ec);
  if (fs::is_directory(fs::symlink_status(Root, ec)))
    for (const fs::directory_entry &e : fs::directory_iterator(Root, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec)) RemoveTree(e.path());
  fs::remove_all(Root, ec);
  if (ec)
    fprintf(stderr, "cannot remove scratch folder %s: %s\n", Root.c_str(), ec.message().c_str());
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string &Tag) {
  std::string Templ =
      (fs::temp_directory_path() / ("vxtest-" + Sanitized(Tag) + "-XXXXXX")).string();
  if (mkdtemp(Templ.data()) == nullptr) {
    perror(Templ.c_str());
    abort();
  }
  m_Path = Templ;
  m_Owner = int(getpid());
}

ScratchFolder::~ScratchFolder() {
  if (int(getpid()) != m_Owner) return;
  if (KeepScratch())
    fprintf(stderr, "scratch folder kept: %s\n", m_Path.c_str());
  else
    RemoveTree(m_Path);
}

const std::string &ScratchDir() {
  if (g_ScratchDir.empty()) {
    fprintf(stderr, "ScratchDir() outside a test\n");
    abort();
  }
  return g_ScratchDir;
}

std::string ScratchPath(const std::string &Name) { return ScratchDir() + "/" + Name; }

std::string ReadFile(const std::string &Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string &Path, const std::string &Bytes) {
  std::ofstream f(Path, std::ios::binary);
  f.write(Bytes.data(), std::streamsize(Bytes.size()));
  if (!f) ADD_FAILURE() << "cannot write " << Path;
}

LogCapture::LogCapture() {
  static unsigned Count;
  m_FileName = ScratchPath("captured-" + std::to_string(++Count) + ".log");
  SetLogFile(m_FileName);
}

LogCapture::~LogCapture() {
  CloseLogFile();
  remove(m_FileName.c_str());
}

std::string LogCapture::Text() {
  CloseLogFile();
  return ReadFile(m_FileName);
}

void PathCover(const std::string &Path, unsigned &nA, unsigned &nB) {
  nA = nB = 0;
  for (char c : Path) {
    if (c == 'M' || c == 'D') ++nA;
    if (c == 'M' || c == 'I') ++nB;
  }
}

// ------------------------------------------------------------ test driver

namespace {

// Makes a fresh scratch folder the working folder of each test.
class ScratchPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo &Info) override {
    char *Cwd = getcwd(nullptr, 0);
    m_Home = Cwd != nullptr ? Cwd : "/";
    free(Cwd);
    m_Folder =
        std::make_unique<ScratchFolder>(std::string(Info.test_suite_name()) + "." + Info.name());
    g_ScratchDir = m_Folder->Path();
    if (chdir(g_ScratchDir.c_str()) != 0) {
      perror(g_ScratchDir.c_str());
      abort();
    }
  }

  void OnTestEnd(const ::testing::TestInfo &) override {
    if (chdir(m_Home.c_str()) != 0) perror(m_Home.c_str());
    g_ScratchDir.clear();
    m_Folder.reset();
  }

 private:
  std::string m_Home;
  std::unique_ptr<ScratchFolder> m_Folder;
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchPerTest);
  return RUN_ALL_TESTS();
}
