/*
 * Checks how the library proposes numbered file names and tells whether a file is in use, on real
 * files in a temporary folder that stands for drive C. The fixture sets the drive's location
 * before each test body, and files are made directly on disk while the library is asked with
 * Windows-style paths. Holder supplies the other process: it forks a child that locks files, waits
 * until the locks are held, and frees them on Let or destruction.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "library/UGnLibre.h"
#include "platform/rtl/Paths.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Another process that holds files open with an exclusive lock until it is
// let go.
class Holder {
 public:
  // Returns only after the child has reported its locks, so a test can probe at once. Paths are
  // mapped before the fork, which leaves the child only plain system calls.
  explicit Holder(const std::vector<std::string>& systemPaths) {
    std::vector<std::string> paths;
    for (const auto& p : systemPaths) paths.push_back(rtl::MapPath(p));
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of this end, or its read below would never see end of
      // file and Let would wait forever.
      close(release[1]);
      char ok = 1;
      for (const auto& p : paths) {
        // The descriptor is left open on purpose: the flock lasts until the child exits.
        int fd = open(p.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) ok = 0;
      }
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release[0], &c, 1);  // returns when the parent closes its end
      // _exit skips the destructors and exit handlers of the copied test process.
      _exit(0);
    }
    // With this copy closed, a child that dies early, or a failed fork, gives end of file below
    // instead of a read that blocks.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1 || !ok) ADD_FAILURE() << "the holder could not lock";
    close(ready[0]);
  }
  ~Holder() { Let(); }
  void Let() {
    // Makes a second call harmless, as when a test calls Let and the destructor follows.
    if (pid_ <= 0) return;
    close(release_);
    int status;
    // Waiting for the child's end guarantees that its locks are gone when Let returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZEN_DRIVE_C", drive.str().c_str(), 1);
    fs::create_directories(drive.path() / "tmp");
  }
  void TearDown() override { unsetenv("ZEN_DRIVE_C"); }
  void Touch(const std::string& name, const std::string& text = "") {
    std::ofstream(drive.path() / "tmp" / name) << text;
  }
  std::set<std::string> Listing() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(drive.path() / "tmp"))
      names.insert(e.path().filename().string());
    return names;
  }

  zentest::TempDir drive;
  TDtmGnLibre L;
};

}  // namespace

TEST_F(Files, NumberedNames) {
  EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log.txt", false), "C:\\tmp\\log_001.txt");
  EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log", false), "C:\\tmp\\log_001");
  // Only the last dot starts the extension, so the number goes after 2024.
  EXPECT_EQ(L.GenerarSecuenciaArchivo("c:\\tmp\\informe.2024.csv", true),
            "c:\\tmp\\informe.2024_001.csv");

  Touch("log.txt");
  Touch("log_001.txt");
  Touch("LOG_002.TXT");  // names are found without regard to letter case
  const auto antes = Listing();
  EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log.txt", false), "C:\\tmp\\log_003.txt");
  // With pBoUseExist an existing name that nobody holds is taken.
  EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log.txt", true), "C:\\tmp\\log_001.txt");
  {
    Holder h({"C:\\tmp\\log_001.txt"});
    // 001 is held, so 002 is next; the result keeps the spelling of the request, not that of
    // LOG_002.TXT on disk.
    EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log.txt", true), "C:\\tmp\\log_002.txt");
  }
  Touch("log_1000.txt");
  for (int i = 3; i <= 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "log_%03d.txt", i);
    Touch(name);
  }
  // 001 to 1000 are all taken by now, and the number grows to four digits.
  EXPECT_EQ(L.GenerarSecuenciaArchivo("C:\\tmp\\log.txt", false), "C:\\tmp\\log_1001.txt");
  const auto despues = Listing();
  EXPECT_EQ(despues.count("log_1001.txt"), 0u);  // names are proposed, never created
  // log_1000.txt plus the 997 names from 003 to 999 make 998 new files.
  EXPECT_EQ(despues.size(), antes.size() + 998);
}

TEST_F(Files, RandomlyNumberedNames) {
  const std::regex forma(R"(C:\\tmp\\err0\d\d\.txt)");
  std::string nombre = "sin tocar";
  L.GenerarSecuenciaArchivo("C:\\tmp\\err", "txt", nombre);
  EXPECT_TRUE(std::regex_match(nombre, forma)) << nombre;

  // Every name but one exists and is held by another process: the free one
  // is found.
  std::vector<std::string> todos;
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "err%03d.txt", i);
    Touch(name, "x");
    todos.push_back(std::string("C:\\tmp\\") + name);
  }
  {
    std::vector<std::string> tomados(todos.begin(), todos.end());
    // Index and number agree, so this leaves err042.txt as the one free file.
    tomados.erase(tomados.begin() + 42);
    Holder h(tomados);
    L.GenerarSecuenciaArchivo("C:\\tmp\\err", "txt", nombre);
    EXPECT_EQ(nombre, "C:\\tmp\\err042.txt");
  }
  std::ifstream in(drive.path() / "tmp" / "err042.txt");
  std::string contenido;
  std::getline(in, contenido);
  EXPECT_EQ(contenido, "x");  // probing for writing leaves the file as it was

  // All hundred held: the drawing gives up and names the files.
  Holder h(todos);
  try {
    L.GenerarSecuenciaArchivo("C:\\tmp\\err", "txt", nombre);
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_NE(e.Message.find("C:\\tmp\\err000.txt"), std::string::npos) << e.Message;
  }
}

TEST_F(Files, ArchivoenUsoAcrossProcesses) {
  EXPECT_FALSE(L.ArchivoenUso("C:\\tmp\\falta.txt"));
  EXPECT_FALSE(L.ArchivoenUso("C:\\tmp"));  // a folder is no file

  Touch("uso.txt", "contenido\n");
  const fs::path real = drive.path() / "tmp" / "uso.txt";
  // Size and modification time, to the nanosecond, must survive the probes below.
  struct stat antes {};
  ASSERT_EQ(stat(real.c_str(), &antes), 0);
  EXPECT_FALSE(L.ArchivoenUso("C:\\TMP\\USO.TXT"));
  {
    Holder h({"C:\\tmp\\uso.txt"});
    EXPECT_TRUE(L.ArchivoenUso("C:\\tmp\\uso.txt"));
    h.Let();
    EXPECT_FALSE(L.ArchivoenUso("C:\\tmp\\uso.txt"));
  }
  struct stat despues {};
  ASSERT_EQ(stat(real.c_str(), &despues), 0);
  EXPECT_EQ(despues.st_size, antes.st_size);
  EXPECT_EQ(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
  EXPECT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
}
