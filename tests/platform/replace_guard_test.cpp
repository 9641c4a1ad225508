// Outputs that replace their final name only when complete, and mapped inputs that another
// program shortens while they are read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/io_hooks.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"
#include "tests/common/temp_dir.h"

namespace lodrin::platform {
namespace {

namespace fs = std::filesystem;
using lodrin::testing::ReadText;
using lodrin::testing::TempDirTest;
using lodrin::testing::WriteText;

class ReplacementTest : public TempDirTest {
 protected:
  void TearDown() override { SetIoFaultHook({}); }
  // The names in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(ReplacementTest, TheFinalNameChangesOnlyOnCommit) {
  WriteText(File("out.gcp"), "old");
  {
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File("out.gcp")), 0);
    EXPECT_EQ(fs::path(out.TempPath()).parent_path(), dir_.Path());
    EXPECT_EQ(fs::path(out.TempPath()).extension(), ".gcp");
    WriteText(out.TempPath(), "new");
    EXPECT_EQ(ReadText(File("out.gcp")), "old");
    ASSERT_EQ(out.Commit(), 0);
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});

  // Dropped, or never committed: the earlier file stays and no temporary file is left.
  {
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File("out.gcp")), 0);
    WriteText(out.TempPath(), "lost");
    out.Discard();
  }
  {
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File("out.gcp")), 0);
    WriteText(out.TempPath(), "lost");
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});
}

TEST_F(ReplacementTest, TemporaryNamesAreUniqueAndChooseTheirExtension) {
  ReplacementFile a, b;
  ASSERT_EQ(a.Begin(File("pts.dbf")), 0);
  ASSERT_EQ(b.Begin(File("pts.dbf"), ".DBF"), 0);
  EXPECT_NE(a.TempPath(), b.TempPath());
  EXPECT_TRUE(a.TempPath().ends_with(".dbf"));
  EXPECT_TRUE(b.TempPath().ends_with(".DBF"));
  EXPECT_TRUE(fs::is_regular_file(a.TempPath()));
  EXPECT_FALSE(fs::exists(File("pts.dbf")));
}

TEST_F(ReplacementTest, ALinkIsReplacedAtItsTargetAndStays) {
  fs::create_directory(File("data"));
  WriteText(File("data/real.gcp"), "old");
  fs::create_symlink("data/real.gcp", File("link.gcp"));
  fs::create_symlink("link.gcp", File("link2.gcp"));  // a chain of two
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("link2.gcp")), 0);
  EXPECT_EQ(fs::path(out.TargetPath()).lexically_normal(), fs::path(File("data/real.gcp")));
  WriteText(out.TempPath(), "new");
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(File("link.gcp")));
  EXPECT_TRUE(fs::is_symlink(File("link2.gcp")));
  EXPECT_EQ(ReadText(File("data/real.gcp")), "new");

  // A link to a name that does not exist yet makes that file.
  fs::create_symlink("data/fresh.gcp", File("dangling.gcp"));
  ReplacementFile fresh;
  ASSERT_EQ(fresh.Begin(File("dangling.gcp")), 0);
  WriteText(fresh.TempPath(), "made");
  ASSERT_EQ(fresh.Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(File("dangling.gcp")));
  EXPECT_EQ(ReadText(File("data/fresh.gcp")), "made");
}

TEST_F(ReplacementTest, TheNewFileTakesThePermissionsOfTheOldOne) {
  WriteText(File("out.gcp"), "old");
  ASSERT_EQ(::chmod(File("out.gcp").c_str(), 0640), 0);
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("out.gcp")), 0);
  WriteText(out.TempPath(), "new");
  ASSERT_EQ(out.Commit(), 0);
  struct stat st{};
  ASSERT_EQ(::stat(File("out.gcp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReplacementTest, WhatCannotBeReplacedIsRefusedUpFront) {
  fs::create_directory(File("folder.gcp"));
  ReplacementFile out;
  EXPECT_EQ(out.Begin(File("folder.gcp")), EISDIR);
  if (fs::exists("/dev/null")) {
    fs::create_symlink("/dev/null", File("device.gcp"));
    EXPECT_EQ(out.Begin(File("device.gcp")), EINVAL);
  }
  EXPECT_EQ(out.Begin(File("no/such/folder/out.gcp")), ENOENT);
  if (::geteuid() != 0) {  // the superuser may write anything
    WriteText(File("locked.gcp"), "old");
    ASSERT_EQ(::chmod(File("locked.gcp").c_str(), 0444), 0);
    EXPECT_EQ(out.Begin(File("locked.gcp")), EACCES);
    EXPECT_EQ(ReadText(File("locked.gcp")), "old");
  }
  // Nothing was left behind.
  for (const std::string& name : Names()) EXPECT_EQ(name.find(".lodrin-"), std::string::npos) << name;
}

TEST_F(ReplacementTest, AFailedRenameKeepsTheOldFile) {
  WriteText(File("out.gcp"), "old");
  SetIoFaultHook([](IoStep step, const std::string&) { return step == IoStep::kRename ? EIO : 0; });
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("out.gcp")), 0);
  WriteText(out.TempPath(), "new");
  EXPECT_EQ(out.Commit(), EIO);
  EXPECT_EQ(ReadText(File("out.gcp")), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});
}

TEST_F(ReplacementTest, TextFileAppearsOnlyWhenClosed) {
  WriteText(File("out.gcp"), "old");
  {
    TextOutFile text;
    text.Create(File("out.gcp"));
    text.Write("new");
    EXPECT_EQ(ReadText(File("out.gcp")), "old");
    text.Close();
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  {
    TextOutFile text;
    text.Create(File("out.gcp"));
    text.Write("never closed");
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  // A close that fails (the data cannot go out) leaves nothing either.
  SetIoFaultHook([](IoStep step, const std::string&) { return step == IoStep::kClose ? ENOSPC : 0; });
  {
    TextOutFile text;
    text.Create(File("out.gcp"));
    text.Write("full disk");
    EXPECT_THROW(text.Close(), EInOutError);
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});
}

// ---- mapped inputs shortened by another program ----

void Shorten(const std::string& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

TEST_F(ReplacementTest, AViewOfAShortenedFileReadsZerosInsteadOfEndingTheProcess) {
  const long page = ::sysconf(_SC_PAGESIZE);
  WriteText(File("in.bin"), std::string(static_cast<std::size_t>(4 * page), 'x'));
  MappedFile map;
  ASSERT_EQ(map.Map(File("in.bin")), 0);
  EXPECT_FALSE(map.Changed());
  Shorten(File("in.bin"), page);
  const auto bytes = map.Bytes();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(4 * page));
  EXPECT_EQ(bytes[static_cast<std::size_t>(page) - 1], std::byte{'x'});  // still in the file
  EXPECT_EQ(bytes[static_cast<std::size_t>(3 * page) + 5], std::byte{0});
  EXPECT_EQ(bytes[static_cast<std::size_t>(2 * page)], std::byte{0});
  EXPECT_TRUE(map.Changed());
  // The next mapping starts unchanged.
  MappedFile again;
  ASSERT_EQ(again.Map(File("in.bin")), 0);
  EXPECT_FALSE(again.Changed());
}

TEST_F(ReplacementTest, ACopyingReadOfAShortenedFileCountsAsChanged) {
  WriteText(File("in.bin"), std::string(10000, 'y'));
  MappedFile map;
  ASSERT_EQ(map.OpenFile(File("in.bin")), 0);
  std::vector<std::byte> buffer(4000);
  EXPECT_EQ(map.ReadAt(6000, buffer), 4000u);
  EXPECT_FALSE(map.Changed());
  Shorten(File("in.bin"), 7000);
  EXPECT_EQ(map.ReadAt(6000, buffer), 1000u);
  EXPECT_TRUE(map.Changed());
}

TEST_F(ReplacementTest, AnUnguardedFaultStillEndsTheProcess) {
  // Faults outside the guarded views keep their usual outcome.
  EXPECT_DEATH(
      {
        const long page = ::sysconf(_SC_PAGESIZE);
        WriteText(File("raw.bin"), std::string(static_cast<std::size_t>(2 * page), 'z'));
        const int fd = ::open(File("raw.bin").c_str(), O_RDONLY);
        MappedFile guarded;  // installs the handler
        (void)guarded.Map(File("raw.bin"));
        void* raw = ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ, MAP_PRIVATE, fd, 0);
        Shorten(File("raw.bin"), 0);
        volatile const char c = static_cast<const char*>(raw)[page + 1];
        (void)c;
      },
      "");
}

}  // namespace
}  // namespace lodrin::platform
