/*
 * Runs the POSIX side of the platform layer against a real temporary folder, kernel devices and
 * process limits, and checks both the result codes and the bytes that end up on disk. Byte files
 * keep writes in a buffer, so several tests look for an error at a later write or at close. The
 * fault hook, clock hook, sync setting, stderr, size limit and signal handler belong to the whole
 * process, so they are put back for the tests that follow.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/io_hooks.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"
#include "tests/common/temp_dir.h"

namespace lodrin::platform {
namespace {

using lodrin::testing::ReadText;
using lodrin::testing::TempDirTest;
using lodrin::testing::WriteText;

class PlatformTest : public TempDirTest {
 protected:
  // The hook is global and outlives the ByteFile it was set for; clearing it here also covers a
  // test that an ASSERT ends early.
  void TearDown() override { SetIoFaultHook({}); }
  std::byte B(char c) { return static_cast<std::byte>(c); }
};

TEST_F(PlatformTest, MappedFileMapsAWholeFile) {
  WriteText(File("a.bin"), "hello");
  MappedFile map;
  ASSERT_EQ(map.Map(File("a.bin")), 0);
  ASSERT_EQ(map.Bytes().size(), 5u);
  EXPECT_EQ(map.Bytes()[4], B('o'));
  MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsMapped());
  EXPECT_EQ(moved.Bytes()[0], B('h'));
}

TEST_F(PlatformTest, MappedFileReportsTheFailingStep) {
  WriteText(File("empty"), "");
  std::filesystem::create_directory(File("dir"));
  ::mkfifo(File("fifo").c_str(), 0600);
  struct Case {
    const char* name;
    std::string path;
    int open_rc;
    // -1 marks a step that is not reached because opening already failed.
    int mapping_rc;
  } cases[] = {
      {"missing", File("missing"), ENOENT, -1},
      {"directory", File("dir"), EISDIR, -1},
      {"fifo does not block", File("fifo"), EINVAL, -1},
      {"empty file cannot be mapped", File("empty"), 0, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MappedFile map;
    EXPECT_EQ(map.OpenFile(c.path), c.open_rc);
    // An empty file opens, but mmap refuses a length of zero with EINVAL, and MapView must then
    // fail too instead of giving a view of nothing.
    if (c.mapping_rc >= 0) {
      EXPECT_EQ(map.CreateMapping(), c.mapping_rc);
      EXPECT_NE(map.MapView(), 0);
    }
    EXPECT_TRUE(map.Bytes().empty());
    // The same object is used again after the single steps failed; Map runs them together and
    // returns the code of the first that fails.
    EXPECT_EQ(map.Map(c.path), c.open_rc != 0 ? c.open_rc : c.mapping_rc);
  }
}

TEST_F(PlatformTest, ByteFileResultCodes) {
  ByteFile file;
  std::size_t got = 0;
  std::byte buf[4];
  EXPECT_EQ(file.Write("x", 1), kNotOpen);
  EXPECT_EQ(file.Seek(0), kNotOpen);
  EXPECT_EQ(file.Read(buf, got), kNotOpen);
  EXPECT_EQ(file.Close(), kNotOpen);
  // 2 is ENOENT: opening an existing file does not create a missing one.
  EXPECT_EQ(file.OpenExisting(File("missing")), 2);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Create(File("no-such-dir/x")), ENOENT);
}

TEST_F(PlatformTest, ByteFileBuffersOverwritesAndGaps) {
  ByteFile file;
  ASSERT_EQ(file.Create(File("f")), 0);
  ASSERT_EQ(file.Write("abcdef", 6), 0);
  // Rewrite inside the pending buffer, then jump past the end (leaving a zero-filled gap).
  ASSERT_EQ(file.Seek(2), 0);
  ASSERT_EQ(file.Write("XY", 2), 0);
  ASSERT_EQ(file.Seek(8), 0);
  ASSERT_EQ(file.Write("Z", 1), 0);
  // Reads back through the same object while it is open: from position 1 of abXYef the four bytes
  // are bXYe, so the rewrite has to be visible.
  ASSERT_EQ(file.Seek(1), 0);
  std::byte buf[4];
  std::size_t got = 0;
  ASSERT_EQ(file.Read(buf, got), 0);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(buf[1], B('X'));
  EXPECT_EQ(buf[3], B('e'));
  ASSERT_EQ(file.Close(), 0);
  // The length is given because the two gap bytes are nulls, which would end a plain literal after
  // six characters.
  EXPECT_EQ(ReadText(File("f")), std::string("abXYef\0\0Z", 9));

  // Reopen an existing file: contents stay, writes land at the position.
  ASSERT_EQ(file.OpenExisting(File("f")), 0);
  ASSERT_EQ(file.Seek(8), 0);
  ASSERT_EQ(file.Write("!!", 2), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadText(File("f")), std::string("abXYef\0\0!!", 10));
}

TEST_F(PlatformTest, ByteFileLargeWritesKeepOrder) {
  std::string big(3 << 20, 'a');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = 'b';
  ByteFile file;
  ASSERT_EQ(file.Create(File("big")), 0);
  ASSERT_EQ(file.Write("head", 4), 0);
  // The four pending bytes have to reach the file before this 3 MiB block. The 'b' at the start of
  // each 4096 bytes reveals shifts that a run of equal letters would hide.
  ASSERT_EQ(file.Write(big.data(), big.size()), 0);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(file.Write("0123456789", 10), 0);
  ASSERT_EQ(file.Seek(0), 0);
  ASSERT_EQ(file.Write("HEAD", 4), 0);
  ASSERT_EQ(file.Close(), 0);
  const std::string text = ReadText(File("big"));
  ASSERT_EQ(text.size(), 4 + big.size() + 1000000);
  EXPECT_EQ(text.substr(0, 4), "HEAD");
  EXPECT_EQ(text.substr(4, big.size()), big);
  EXPECT_EQ(text.substr(text.size() - 10), "0123456789");
}

// A full disk shows only when the buffer goes out: at a later write or at close.
TEST_F(PlatformTest, ByteFileFailuresAtFlushAndCloseReachTheCaller) {
  // /dev/full opens like a file but fails writes with ENOSPC, which stands in for a full disk.
  std::filesystem::create_symlink("/dev/full", File("full"));
  {
    ByteFile file;
    ASSERT_EQ(file.Create(File("full")), 0);
    ASSERT_EQ(file.Write("abc", 3), 0);
    // Three bytes fit the buffer, so the write reported success and close is the last chance to
    // tell the caller. The file counts as closed even though the flush failed.
    EXPECT_EQ(file.Close(), ENOSPC);
    EXPECT_FALSE(file.IsOpen());
  }
  {
    ByteFile file;
    ASSERT_EQ(file.Create(File("full")), 0);
    std::string block(1 << 19, 'x');
    int rc = 0;
    for (int i = 0; i < 4 && rc == 0; ++i) rc = file.Write(block.data(), block.size());
    EXPECT_EQ(rc, ENOSPC);
    file.Close();
  }
  {
    ByteFile file;
    ASSERT_EQ(file.Create(File("full")), 0);
    ASSERT_EQ(file.Write("abc", 3), 0);
    ASSERT_EQ(file.Seek(1 << 22), 0);
    EXPECT_EQ(file.Write("d", 1), ENOSPC);  // moving the window flushes the pending bytes
    file.Close();
  }
}

TEST_F(PlatformTest, FaultHookFailsTheNamedStep) {
  for (IoStep step : {IoStep::kCreate, IoStep::kWrite, IoStep::kSeek, IoStep::kClose}) {
    SCOPED_TRACE(static_cast<int>(step));
    SetIoFaultHook([step](IoStep s, const std::string&) { return s == step ? EIO : 0; });
    ByteFile file;
    int rc = file.Create(File("f"));
    if (rc == 0) rc = file.Write("a", 1);
    if (rc == 0) rc = file.Seek(0);
    // Close runs whatever happened before, but its code counts only when no earlier step failed;
    // otherwise it could hide the first error.
    const int close_rc = file.Close();
    if (rc == 0) rc = close_rc;
    EXPECT_EQ(rc, EIO);
  }
}

TEST_F(PlatformTest, TextOutFileRaisesWithCodeAndMessage) {
  TextOutFile ok;
  ok.Create(File("t.txt"));
  ok.Write("a\r\nb\r\n");
  ok.Close();
  EXPECT_EQ(ReadText(File("t.txt")), "a\r\nb\r\n");

  TextOutFile bad;
  try {
    bad.Create(File("missing-dir/t.txt"));
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
    EXPECT_EQ(std::string(e.what()), SystemMessage(ENOENT));
  }

  // A device at the name is never replaced by a file.
  std::filesystem::create_symlink("/dev/full", File("full"));
  TextOutFile full;
  // ByteFile::Create accepts the same kind of link in an earlier test; TextOutFile refuses it at
  // Create, before any text is written.
  EXPECT_THROW(full.Create(File("full")), EInOutError);
}

// Writing past the file size limit gives EFBIG instead of the default SIGXFSZ kill.
TEST_F(PlatformTest, FileSizeLimitIsAResultCode) {
  struct rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  // Only the soft limit is lowered: a process without privileges may raise it again up to the hard
  // limit, but could not restore a lowered hard one.
  low.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  ByteFile file;
  ASSERT_EQ(file.Create(File("limited")), 0);
  std::string block(4000, 'x');
  // The 4000 bytes may fail here or only when close flushes them, so both codes are kept, and
  // limit and handler are restored before the check.
  const int write_rc = file.Write(block.data(), block.size());
  const int close_rc = file.Close();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(write_rc == 0 ? close_rc : write_rc, EFBIG);
}

TEST_F(PlatformTest, FileTests) {
  WriteText(File("f"), "x");
  std::filesystem::create_directory(File("d.shp"));
  std::filesystem::create_symlink(File("f"), File("link"));
  std::filesystem::create_hard_link(File("f"), File("hard"));
  EXPECT_TRUE(RegularFileExists(File("f")));
  EXPECT_TRUE(RegularFileExists(File("link")));
  EXPECT_FALSE(RegularFileExists(File("d.shp")));
  EXPECT_FALSE(RegularFileExists(File("missing")));
  EXPECT_FALSE(RegularFileExists(""));
  EXPECT_TRUE(SameFile(File("f"), File("link")));
  EXPECT_TRUE(SameFile(File("f"), File("hard")));
  EXPECT_FALSE(SameFile(File("f"), File("d.shp")));
  EXPECT_FALSE(SameFile(File("f"), File("missing")));
}

TEST_F(PlatformTest, FileIdentityIsTheSameThroughEveryName) {
  WriteText(File("f"), "x");
  WriteText(File("g"), "x");
  std::filesystem::create_directory(File("d"));
  std::filesystem::create_symlink(File("f"), File("link"));
  std::filesystem::create_hard_link(File("f"), File("hard"));
  const std::optional<FileIdentity> f = ExistingFileIdentity(File("f"));
  ASSERT_TRUE(f);
  struct stat st{};
  ASSERT_EQ(::stat(File("f").c_str(), &st), 0);
  // The text form is device:inode. Links and the path through d lead to the same pair, while g has
  // the same content but an inode of its own.
  EXPECT_EQ(f->Text(), std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  EXPECT_EQ(ExistingFileIdentity(File("link")), f);
  EXPECT_EQ(ExistingFileIdentity(File("hard")), f);
  EXPECT_EQ(ExistingFileIdentity(File("d/../f")), f);
  EXPECT_NE(ExistingFileIdentity(File("g")), f);
  // A folder has one too; nothing at the name has none.
  EXPECT_TRUE(ExistingFileIdentity(File("d")));
  EXPECT_NE(ExistingFileIdentity(File("d")), f);
  EXPECT_FALSE(ExistingFileIdentity(File("missing")));
  EXPECT_FALSE(ExistingFileIdentity(""));
}

// On POSIX systems '\' and ':' are characters of a file name: such a file is written beside its
// temporary file in its own folder, and that folder is the one synced.
TEST_F(PlatformTest, BackslashAndColonAreCharactersOfAName) {
  const std::string path = File("run\\10:30.gcp");
  EXPECT_EQ(FileNameOf(path), "run\\10:30.gcp");
  SetSyncOutputs(true);
  ReplacementFile out;
  ASSERT_EQ(out.Begin(path), 0);
  // rename replaces a file in one step only within one file system, so the temporary file has to
  // sit in the target's folder.
  EXPECT_EQ(std::filesystem::path(out.TempPath()).parent_path(), dir_.Path());
  WriteText(out.TempPath(), "new");
  // The result is stored first, so that the global sync setting is back before an ASSERT can leave
  // the test.
  const int committed = out.Commit();
  SetSyncOutputs(false);
  ASSERT_EQ(committed, 0);
  EXPECT_EQ(ReadText(path), "new");
  std::vector<std::string> names;
  ASSERT_EQ(ListFolder(dir_.Path().string() + "/", names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"run\\10:30.gcp"});
}

// stderr counts as a terminal on a pseudo-terminal, not on a pipe or a file.
TEST_F(PlatformTest, StderrIsTerminalOnlyOnATerminal) {
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  // Flushes first so that buffered text goes to the old stderr, and puts the saved descriptor back
  // before returning, so that failure messages are not written to the pipe or file.
  const auto with_stderr_on = [saved](int fd) {
    std::fflush(stderr);
    ::dup2(fd, STDERR_FILENO);
    const bool terminal = StderrIsTerminal();
    ::dup2(saved, STDERR_FILENO);
    return terminal;
  };
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  EXPECT_FALSE(with_stderr_on(pipe_fds[1]));
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  const int file = ::open(File("err.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(with_stderr_on(file));
  ::close(file);
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  // Where the system offers none, this part is skipped.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    EXPECT_TRUE(with_stderr_on(terminal));
    ::close(terminal);
  }
  if (master >= 0) ::close(master);
  ::close(saved);
}

// A block that can hold a huge page starts on a huge-page boundary, whole and writable, also
// after it grew; growing and shrinking keep its contents.
TEST(MemoryTest, LargeBlocksStartOnAHugePage) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  for (const std::size_t bytes : {kHugePage, kHugePage + 1, 3 * kHugePage + 4096, std::size_t{4} << 20}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(AllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    block[0] = 1;
    block[bytes - 1] = 2;
    HintHugePages(block, bytes);
    // ResizeBlock takes the old size and may move the block, so only the returned pointer is used
    // from here on.
    auto* grown = static_cast<unsigned char*>(ResizeBlock(block, bytes, 2 * bytes));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % kHugePage, 0u);
    EXPECT_EQ(grown[0], 1);
    EXPECT_EQ(grown[bytes - 1], 2);
    grown[2 * bytes - 1] = 3;
    auto* shrunk = static_cast<unsigned char*>(ResizeBlock(grown, 2 * bytes, 1000));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[0], 1);
    // The size passed is the current one, 1000 after shrinking, not the size first allocated.
    FreeBlock(shrunk, 1000);
  }
  void* small = AllocateBlock(100);
  ASSERT_NE(small, nullptr);
  FreeBlock(small, 100);
}

TEST(ClockTest, HookReplacesTheDate) {
  const LocalDate real = Today();
  EXPECT_GE(real.year, 2024);
  EXPECT_GE(real.month, 1);
  EXPECT_LE(real.day, 31);
  SetClockHook([] { return LocalDate{1999, 12, 31}; });
  EXPECT_EQ(Today().year, 1999);
  // An empty hook brings the system clock back; without this, later calls in the process would go
  // on seeing 1999.
  SetClockHook({});
  EXPECT_EQ(Today().year, real.year);
}

}  // namespace
}  // namespace lodrin::platform
