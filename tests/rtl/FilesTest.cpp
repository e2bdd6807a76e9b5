#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/rtl/Files.h"
#include "platform/rtl/TextFile.h"
#include "tests/support/TempDir.h"

using namespace rtl;

TEST(Files, ExclusiveOpenSeesFilesInUse) {
  zentest::TempDir dir;
  const std::string name = dir.file("log_001.txt");
  EXPECT_FALSE(TryOpenExclusive(name));  // missing
  std::ofstream(name) << "kept";

  {
    TExclusiveFile a = TryOpenExclusive(name);
    ASSERT_TRUE(a);
    EXPECT_FALSE(TryOpenExclusive(name));  // a second open of the same file
  }
  EXPECT_TRUE(TryOpenExclusive(name));  // let go with the object

  TextFile t;
  AssignFile(t, name);
  Append(t);
  EXPECT_FALSE(TryOpenExclusive(name));  // our own text file holds it
  CloseFile(t);

  // Another process holds it open until we tell it to go.
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TextFile held;
    AssignFile(held, name);
    Reset(held);
    char c = 'r';
    (void)!write(fromChild[1], &c, 1);
    (void)!read(toChild[0], &c, 1);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_FALSE(TryOpenExclusive(name));
  (void)!write(toChild[1], &c, 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(TryOpenExclusive(name));
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);

  std::ifstream in(name);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");  // testing left the file as it was
}
