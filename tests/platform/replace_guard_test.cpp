// Outputs that replace their final name only when complete, and mapped inputs that another
// program shortens while they are read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/io_hooks.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"
#include "tests/common/as_user.h"
#include "tests/common/temp_dir.h"

namespace lodrin::platform {
namespace {

namespace fs = std::filesystem;
using lodrin::testing::ReadText;
using lodrin::testing::RunAsOrdinaryUser;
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
    // The final name, then a suffix of our own that no pattern of the formats matches.
    EXPECT_TRUE(fs::path(out.TempPath()).filename().string().starts_with("out.gcp.lodrin-")) << out.TempPath();
    EXPECT_EQ(fs::path(out.TempPath()).extension(), ".tmp");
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

TEST_F(ReplacementTest, TemporaryNamesAreUniqueAndMatchNoPatternOfTheFormats) {
  ReplacementFile a, b;
  ASSERT_EQ(a.Begin(File("pts.dbf")), 0);
  const ReplacementRun run = NewReplacementRun();
  ASSERT_EQ(b.Begin(File("pts.dbf"), run), 0);
  EXPECT_NE(a.TempPath(), b.TempPath());
  EXPECT_NE(b.TempPath().find(run.text), std::string::npos) << b.TempPath();
  for (const ReplacementFile* file : {&a, &b}) {
    const std::string name = fs::path(file->TempPath()).filename().string();
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    EXPECT_TRUE(IsReplacementTemporary(file->TempPath())) << name;
    EXPECT_TRUE(fs::is_regular_file(file->TempPath()));
  }
  EXPECT_FALSE(fs::exists(File("pts.dbf")));
  // Marked complete, and kept old: still of our own.
  WriteText(b.TempPath(), "new");
  ASSERT_EQ(b.MarkComplete(), 0);
  EXPECT_TRUE(b.TempPath().ends_with(".new")) << b.TempPath();
  ASSERT_EQ(b.Commit(), 0);
  EXPECT_EQ(ReadText(File("pts.dbf")), "new");
}

// Names that are ours, of this version and of the earlier one that kept the final extension,
// and names that are not.
TEST_F(ReplacementTest, TemporaryNamesAreRecognisedByTheirNameAlone) {
  const struct {
    const char* path;
    bool ours;
  } cases[] = {
      {"roads.shp.lodrin-4711-0-0123abcd.tmp", true},
      {"dir/roads.DBF.lodrin-4711-12-89abcdef.old", true},
      {"roads.shp.lodrin-1-3-ffffffff.new", true},
      {"l.lodrin-32511-0-7049c607.gcp", true},  // an earlier version's temporary
      {"roads.lodrin-32511-0-7049c607", true},
      {"roads.shp", false},
      {"lodrin-convert.gcp", false},
      {"my.lodrin-notes.gcp", false},
      {"roads.lodrin-12-x-7049c607.gcp", false},
      {"roads.lodrin-12-3-7049c60.gcp", false},   // seven hex digits
      {"roads.lodrin-12-3-7049C607.gcp", false},  // we write lower case
      {".lodrin-1-2-0123abcd.tmp", false},        // no final name before it
      {"dir.lodrin-1-2-0123abcd.tmp/roads.gcp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReplacementTemporary(c.path), c.ours) << c.path;
}

// A final name of 250 bytes (the file systems' limit is 255): the temporary name must not be
// what is too long. Also in two-byte UTF-8 characters, which a cut must not split.
TEST_F(ReplacementTest, AFinalNameOf250BytesIsReplaced) {
  std::string umlauts;
  for (int i = 0; i < 123; ++i) umlauts += "\xc3\xbc";
  for (const std::string& name : {std::string(246, 'a') + ".gcp", umlauts + ".gcp"}) {
    ASSERT_EQ(name.size() > 245 && name.size() <= 250, true);
    WriteText(File(name), "old");
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File(name)), 0) << name.size();
    const std::string temp = fs::path(out.TempPath()).filename().string();
    EXPECT_LE(temp.size(), 200u);
    for (std::size_t at = 0; at < temp.size(); ++at) {
      // No lone continuation byte: every one follows a lead byte or another continuation.
      if ((static_cast<unsigned char>(temp[at]) & 0xC0) == 0x80) {
        ASSERT_TRUE(at > 0 && (static_cast<unsigned char>(temp[at - 1]) & 0x80) != 0) << at;
      }
    }
    if ((static_cast<unsigned char>(name[0]) & 0x80) != 0) {
      EXPECT_NE(static_cast<unsigned char>(temp[temp.find('~') - 1]) & 0xC0, 0xC0u);  // no cut lead byte
    }
    EXPECT_TRUE(IsReplacementTemporary(out.TempPath()));
    WriteText(out.TempPath(), "new");
    ASSERT_EQ(out.Commit(true), 0);
    EXPECT_EQ(ReadText(File(name)), "new");
    ASSERT_EQ(out.Restore(), 0);
    EXPECT_EQ(ReadText(File(name)), "old");
    fs::remove(File(name));
  }
  EXPECT_TRUE(Names().empty());
}

// The number of a process that has ended (and, as far as a test can tell, not been reused).
unsigned long EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return static_cast<unsigned long>(pid);
}

std::string LeftoverName(const std::string& final, unsigned long pid, const char* kind, const char* random = "0123abcd") {
  return final + ".lodrin-" + std::to_string(pid) + "-0-" + random + "." + kind;
}

// Temporaries of a run that was killed while it wrote are removed by the next replacement of
// the same final name; those of a process still running, and those of other final names,
// stay.
TEST_F(ReplacementTest, LeftoversOfAKilledRunAreRemovedByTheNextOne) {
  const unsigned long ended = EndedProcess();
  const unsigned long running = static_cast<unsigned long>(::getppid());
  WriteText(File("out.gcp"), "old");
  WriteText(File(LeftoverName("out.gcp", ended, "tmp")), "partial");
  WriteText(File(LeftoverName("out.gcp", ended, "tmp", "99999999")), "partial");
  WriteText(File(LeftoverName("out.gcp", running, "tmp")), "still being written");
  WriteText(File(LeftoverName("other.gcp", ended, "tmp")), "another output's");
  {
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File("out.gcp")), 0);
    WriteText(out.TempPath(), "new");
    ASSERT_EQ(out.Commit(), 0);
  }
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"out.gcp", LeftoverName("out.gcp", running, "tmp"),
                                            LeftoverName("other.gcp", ended, "tmp")}));
}

// A set's run killed between its renames: the table was replaced, the index and main file not
// yet. The next run finishes the set from the complete temporaries the killed one left (its
// .shp marked complete), so the folder holds the new set whole; a killed run that had marked
// nothing complete had touched no final file, and its temporaries go.
TEST_F(ReplacementTest, ASetCutBetweenItsRenamesIsFinishedByTheNextRun) {
  const std::vector<std::string> finals{File("s.shp"), File("s.shx"), File("s.DBF")};
  const unsigned long ended = EndedProcess();
  WriteText(File("s.shp"), "old shp");
  WriteText(File("s.shx"), "old shx");
  WriteText(File("s.DBF"), "new dbf");  // renamed before the kill
  WriteText(File(LeftoverName("s.DBF", ended, "old")), "old dbf");
  WriteText(File(LeftoverName("s.shx", ended, "old")), "old shx");
  WriteText(File(LeftoverName("s.shx", ended, "tmp")), "new shx");
  WriteText(File(LeftoverName("s.shp", ended, "new")), "new shp");
  ::chmod(File("s.shx").c_str(), 0640);
  EXPECT_EQ(RemoveLeftovers(finals), 4);  // two finished, two kept old files removed
  EXPECT_EQ(Names(), (std::set<std::string>{"s.DBF", "s.shp", "s.shx"}));
  EXPECT_EQ(ReadText(File("s.shp")), "new shp");
  EXPECT_EQ(ReadText(File("s.shx")), "new shx");
  EXPECT_EQ(ReadText(File("s.DBF")), "new dbf");
  struct stat st{};
  ASSERT_EQ(::stat(File("s.shx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // as Commit would have given it

  // Killed while writing: nothing marked complete, the old set untouched.
  WriteText(File(LeftoverName("s.shx", ended, "tmp")), "partial shx");
  WriteText(File(LeftoverName("s.shp", ended, "tmp")), "partial shp");
  EXPECT_EQ(RemoveLeftovers(finals), 2);
  EXPECT_EQ(Names(), (std::set<std::string>{"s.DBF", "s.shp", "s.shx"}));
  EXPECT_EQ(ReadText(File("s.shp")), "new shp");
  EXPECT_EQ(ReadText(File("s.shx")), "new shx");

  // Killed after its last rename: only the kept old files remain, and go.
  WriteText(File(LeftoverName("s.shp", ended, "old")), "older shp");
  EXPECT_EQ(RemoveLeftovers(finals), 1);
  EXPECT_EQ(Names(), (std::set<std::string>{"s.DBF", "s.shp", "s.shx"}));
}

// A file moved out of a set's way comes back on Restore, and goes when the set is in place.
TEST_F(ReplacementTest, ARemovedFileIsPutBackOrGoes) {
  WriteText(File("t.Dbf"), "stale");
  const ReplacementRun run = NewReplacementRun();
  {
    RemovedFile removed;
    ASSERT_EQ(removed.Remove(File("t.Dbf"), run), 0);
    EXPECT_FALSE(fs::exists(File("t.Dbf")));
    ASSERT_EQ(removed.Restore(), 0);
  }
  EXPECT_EQ(Names(), std::set<std::string>{"t.Dbf"});
  {
    RemovedFile removed;
    ASSERT_EQ(removed.Remove(File("t.Dbf"), run), 0);
  }
  EXPECT_TRUE(Names().empty());
}

// With outputs synced the replacement is the same (what reaches the disk cannot be seen here).
TEST_F(ReplacementTest, ASyncedReplacementIsTheSame) {
  SetSyncOutputs(true);
  WriteText(File("out.gcp"), "old");
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("out.gcp")), 0);
  WriteText(out.TempPath(), "new");
  const int rc = out.Commit();
  SetSyncOutputs(false);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});
}

// What stands at a name that is no regular file is said in words.
TEST_F(ReplacementTest, NonRegularFilesAreNamedByTheirKind) {
  ASSERT_EQ(::mkfifo(File("pipe.prj").c_str(), 0600), 0);
  fs::create_directory(File("folder.prj"));
  WriteText(File("plain.prj"), "GEOGCS");
  EXPECT_EQ(NonRegularKind(File("pipe.prj")), "a FIFO");
  EXPECT_EQ(NonRegularKind(File("folder.prj")), "a folder");
  if (fs::exists("/dev/null")) {
    EXPECT_EQ(NonRegularKind("/dev/null"), "a device");
  }
  EXPECT_EQ(NonRegularKind(File("plain.prj")), "");
  EXPECT_EQ(NonRegularKind(File("missing.prj")), "");
}

// A folder that refuses new names is named in the failure's text (the output itself may be
// writable). Checked as an ordinary user: the superuser may write anywhere.
TEST_F(ReplacementTest, AFolderThatIsNotWritableIsNamed) {
  fs::create_directory(File("locked"));
  WriteText(File("locked/out.gcp"), "writable itself");
  ::chmod(File("locked/out.gcp").c_str(), 0666);
  ASSERT_EQ(::chmod(File("locked").c_str(), 0555), 0);
  ::chmod(dir_.Path().c_str(), 0755);
  const std::optional<std::string> text = RunAsOrdinaryUser([&] {
    ReplacementFile out;
    const int rc = out.Begin(File("locked/out.gcp"));
    return std::to_string(rc) + "|" + OutputFailureText(File("locked/out.gcp"), rc);
  });
  ::chmod(File("locked").c_str(), 0755);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::to_string(EACCES) + "|the folder " + File("locked") + " is not writable (" + SystemMessage(EACCES) + ")");
  EXPECT_EQ(OutputFailureText(File("out.gcp"), ENOSPC), SystemMessage(ENOSPC));
  EXPECT_EQ(ReadText(File("locked/out.gcp")), "writable itself");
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
