// The Win32 backend of the platform layer: the system's codes of each failing step, files
// shared for reading only, outputs replaced by MoveFileExW with the old file's attributes, a
// target held by another program, names in any script and beyond MAX_PATH, wildcards, the file
// tests and the message texts; and the window's status texts.
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/io_hooks.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"
#include "platform/replace_file.h"
#include "platform/text_file.h"
#include "platform/win32/wide.h"
#include "platform/win32/wildcards.h"
#include "app/win32/status_text.h"
#include "tests/common/temp_dir.h"

namespace lodrin::platform {
namespace {

namespace fs = std::filesystem;
using lodrin::testing::ReadText;
using lodrin::testing::TempDirTest;
using lodrin::testing::WriteText;

class Win32PlatformTest : public TempDirTest {
 protected:
  void TearDown() override {
    SetIoFaultHook({});
    // Read-only files would stay behind in the test folder.
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(Win32PlatformTest, MappedFileMapsAWholeFileAndCopiesPieces) {
  WriteText(File("a.bin"), "hello");
  MappedFile map;
  ASSERT_EQ(map.Map(File("a.bin")), 0);
  ASSERT_EQ(map.Bytes().size(), 5u);
  EXPECT_EQ(map.Bytes()[4], std::byte{'o'});
  std::byte piece[4];
  EXPECT_EQ(map.ReadAt(3, piece), 2u);  // past the end: short, but nothing is missing
  EXPECT_EQ(piece[1], std::byte{'o'});
  EXPECT_FALSE(map.Changed());
  MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsMapped());
  EXPECT_EQ(moved.Bytes()[0], std::byte{'h'});
}

TEST_F(Win32PlatformTest, MappedFileReportsTheFailingStep) {
  WriteText(File("empty"), "");
  fs::create_directory(File("dir"));
  struct Case {
    const char* name;
    std::string path;
    int open_rc;
    int mapping_rc;  // -1: the step is not reached
  } cases[] = {
      {"missing", File("missing"), ERROR_FILE_NOT_FOUND, -1},
      {"missing folder", File("no/such"), ERROR_PATH_NOT_FOUND, -1},
      {"folder", File("dir"), ERROR_ACCESS_DENIED, -1},
      {"device", "NUL", ERROR_BAD_FILE_TYPE, -1},
      {"empty file cannot be mapped", File("empty"), 0, ERROR_FILE_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MappedFile map;
    EXPECT_EQ(map.OpenFile(c.path), c.open_rc);
    if (c.mapping_rc >= 0) {
      EXPECT_EQ(map.CreateMapping(), c.mapping_rc);
      EXPECT_NE(map.MapView(), 0);
    }
    EXPECT_TRUE(map.Bytes().empty());
    EXPECT_EQ(map.Map(c.path), c.open_rc != 0 ? c.open_rc : c.mapping_rc);
  }
}

// While an input is mapped, others may read it but neither write, shorten nor replace it.
TEST_F(Win32PlatformTest, AMappedFileIsSharedForReadingOnly) {
  WriteText(File("in.gcp"), "kept");
  MappedFile map;
  ASSERT_EQ(map.Map(File("in.gcp")), 0);
  MappedFile second;
  EXPECT_EQ(second.Map(File("in.gcp")), 0);
  ByteFile writer;
  EXPECT_EQ(writer.OpenExisting(File("in.gcp")), ERROR_SHARING_VIOLATION);
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("in.gcp")), 0);
  WriteText(out.TempPath(), "new");
  EXPECT_NE(out.Commit(), 0);
  EXPECT_FALSE(map.Changed());
  map.Release();
  second.Release();
  EXPECT_EQ(ReadText(File("in.gcp")), "kept");
  EXPECT_EQ(Names(), std::set<std::string>{"in.gcp"});
}

TEST_F(Win32PlatformTest, ByteFileResultCodes) {
  ByteFile file;
  std::size_t got = 0;
  std::byte buf[4];
  EXPECT_EQ(file.Write("x", 1), kNotOpen);
  EXPECT_EQ(file.Seek(0), kNotOpen);
  EXPECT_EQ(file.Read(buf, got), kNotOpen);
  EXPECT_EQ(file.Close(), kNotOpen);
  EXPECT_EQ(file.OpenExisting(File("missing")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(file.Create(File("no-such-dir/x")), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(file.IsOpen());
}

// Positioned writes and reads through the handle: a rewrite, a gap that reads as zeros, a
// direct write of a large block, a read at the end, and a reopened file.
TEST_F(Win32PlatformTest, ByteFileWritesAndReadsAtPositions) {
  const std::string big(1 << 17, 'b');
  ByteFile file;
  ASSERT_EQ(file.Create(File("f")), 0);
  ASSERT_EQ(file.Write("abcdef", 6), 0);
  ASSERT_EQ(file.Seek(2), 0);
  ASSERT_EQ(file.Write("XY", 2), 0);
  ASSERT_EQ(file.Seek(8), 0);
  ASSERT_EQ(file.Write(big.data(), big.size()), 0);
  std::byte tail[8];
  std::size_t got = 0;
  ASSERT_EQ(file.Seek(8 + big.size() - 2), 0);
  ASSERT_EQ(file.Read(tail, got), 0);
  EXPECT_EQ(got, 2u);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadText(File("f")), std::string("abXYef\0\0", 8) + big);

  ASSERT_EQ(file.OpenExisting(File("f")), 0);
  ASSERT_EQ(file.Seek(6), 0);
  ASSERT_EQ(file.Write("!!", 2), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadText(File("f")).substr(0, 9), "abXYef!!b");
}

// The bytes go out as given: no text-mode translation of line ends, and a failure carries the
// system's code and message.
TEST_F(Win32PlatformTest, TextOutFileWritesBytesExactly) {
  TextOutFile text;
  text.Create(File("t.gcp"));
  text.Write("a\r\nb\n\x1a" "c");
  text.Close();
  EXPECT_EQ(ReadText(File("t.gcp")), "a\r\nb\n\x1a" "c");

  TextOutFile bad;
  try {
    bad.Create(File("missing-dir/t.gcp"));
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Code(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(std::string(e.what()), SystemMessage(ERROR_PATH_NOT_FOUND));
  }
}

TEST_F(Win32PlatformTest, ReplacementMovesOverTheTargetOnCommitOnly) {
  WriteText(File("out.gcp"), "old");
  ReplacementFile a, b;
  ASSERT_EQ(a.Begin(File("out.gcp")), 0);
  ASSERT_EQ(b.Begin(File("out.gcp"), NewReplacementRun()), 0);
  EXPECT_NE(a.TempPath(), b.TempPath());
  EXPECT_EQ(fs::path(a.TempPath()).parent_path(), dir_.Path());
  // A suffix of our own that no pattern of the formats (*.gcp, *.dbf ...) matches.
  EXPECT_TRUE(a.TempPath().ends_with(".tmp"));
  EXPECT_TRUE(b.TempPath().ends_with(".tmp"));
  EXPECT_TRUE(IsReplacementTemporary(a.TempPath()));
  WriteText(a.TempPath(), "new");
  EXPECT_EQ(ReadText(File("out.gcp")), "old");
  ASSERT_EQ(a.Commit(), 0);
  b.Discard();
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});

  // A failed move keeps the old file and leaves no temporary file.
  SetIoFaultHook(
      [](IoStep step, const std::string&) { return step == IoStep::kRename ? ERROR_DISK_FULL : 0; });
  ReplacementFile failing;
  ASSERT_EQ(failing.Begin(File("out.gcp")), 0);
  EXPECT_EQ(failing.Commit(), ERROR_DISK_FULL);
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"out.gcp"});
}

TEST_F(Win32PlatformTest, WhatCannotBeReplacedIsRefusedUpFront) {
  fs::create_directory(File("folder.gcp"));
  WriteText(File("locked.gcp"), "old");
  ASSERT_TRUE(::SetFileAttributesA(File("locked.gcp").c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* name;
    std::string path;
    int rc;
  } cases[] = {
      {"folder", File("folder.gcp"), ERROR_ACCESS_DENIED},
      {"read-only file", File("locked.gcp"), ERROR_ACCESS_DENIED},
      {"missing folder", File("no/such/out.gcp"), ERROR_PATH_NOT_FOUND},
      {"device", "NUL", ERROR_BAD_FILE_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplacementFile out;
    EXPECT_EQ(out.Begin(c.path), c.rc);
  }
  EXPECT_EQ(ReadText(File("locked.gcp")), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"folder.gcp", "locked.gcp"}));
}

TEST_F(Win32PlatformTest, TheNewFileTakesTheAttributesOfTheOldOne) {
  WriteText(File("out.gcp"), "old");
  ASSERT_TRUE(::SetFileAttributesA(File("out.gcp").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("out.gcp")), 0);
  WriteText(out.TempPath(), "new");
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(ReadText(File("out.gcp")), "new");
  EXPECT_NE(::GetFileAttributesA(File("out.gcp").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Files replaced one after another stay a whole set: Restore puts back what each replaced, or
// removes what had no file before it.
TEST_F(Win32PlatformTest, RestorePutsTheReplacedFileBack) {
  WriteText(File("a.shp"), "old shp");
  ReplacementFile replaced, created;
  ASSERT_EQ(replaced.Begin(File("a.shp")), 0);
  ASSERT_EQ(created.Begin(File("a.shx")), 0);
  WriteText(replaced.TempPath(), "new shp");
  WriteText(created.TempPath(), "new shx");
  ASSERT_EQ(replaced.Commit(true), 0);
  ASSERT_EQ(created.Commit(true), 0);
  EXPECT_EQ(ReadText(File("a.shp")), "new shp");
  EXPECT_EQ(replaced.Restore(), 0);
  EXPECT_EQ(created.Restore(), 0);
  EXPECT_EQ(ReadText(File("a.shp")), "old shp");
  EXPECT_EQ(Names(), std::set<std::string>{"a.shp"});
}

TEST_F(Win32PlatformTest, ALinkIsReplacedAtItsTarget) {
  fs::create_directory(File("data"));
  WriteText(File("data/real.gcp"), "old");
  // Creating links needs a privilege or the developer mode, and Wine only pretends to.
  const bool made = ::CreateSymbolicLinkA(File("link.gcp").c_str(), File("data/real.gcp").c_str(), 0);
  const DWORD attributes = ::GetFileAttributesA(File("link.gcp").c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "no symbolic links here";
  }
  ReplacementFile out;
  ASSERT_EQ(out.Begin(File("link.gcp")), 0);
  EXPECT_TRUE(SameFile(out.TargetPath(), File("data/real.gcp")));
  WriteText(out.TempPath(), "new");
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(File("link.gcp")));
  EXPECT_EQ(ReadText(File("data/real.gcp")), "new");
}

TEST_F(Win32PlatformTest, FileTests) {
  WriteText(File("f"), "x");
  WriteText(File("g"), "x");
  fs::create_directory(File("d.shp"));
  ASSERT_TRUE(::CreateHardLinkA(File("hard").c_str(), File("f").c_str(), nullptr));
  struct Case {
    std::string path;
    bool exists;
  } files[] = {
      {File("f"), true}, {File("d.shp"), false}, {File("missing"), false}, {"", false}, {"NUL", false}};
  for (const Case& c : files) EXPECT_EQ(RegularFileExists(c.path), c.exists) << c.path;
  struct Pair {
    std::string a, b;
    bool same;
  } pairs[] = {
      {File("f"), File("hard"), true},
      {File("f"), dir_.Path().string() + "\\.\\f", true},
      {File("f"), File("g"), false},
      {File("f"), File("d.shp"), false},
      {File("f"), File("missing"), false},
  };
  for (const Pair& p : pairs) EXPECT_EQ(SameFile(p.a, p.b), p.same) << p.a << " " << p.b;
}

// Every name of a file has its identity: a second link, another letter case, a "." step.
TEST_F(Win32PlatformTest, FileIdentityIsTheSameThroughEveryName) {
  WriteText(File("f"), "x");
  WriteText(File("g"), "x");
  fs::create_directory(File("d"));
  ASSERT_TRUE(::CreateHardLinkA(File("hard").c_str(), File("f").c_str(), nullptr));
  const std::optional<FileIdentity> f = ExistingFileIdentity(File("f"));
  ASSERT_TRUE(f);
  EXPECT_EQ(ExistingFileIdentity(File("hard")), f);
  EXPECT_EQ(ExistingFileIdentity(File("F")), f);
  EXPECT_EQ(ExistingFileIdentity(dir_.Path().string() + "\\.\\f"), f);
  EXPECT_NE(ExistingFileIdentity(File("g")), f);
  EXPECT_TRUE(ExistingFileIdentity(File("d")));
  EXPECT_FALSE(ExistingFileIdentity(File("missing")));
  EXPECT_FALSE(ExistingFileIdentity(""));
}

// A target that another program holds open (without sharing its deletion, as most programs
// open files) cannot be replaced: after the wait the failure says the file is in use, the old
// file stays, and neither the temporary file nor a second name of the old one is left.
TEST_F(Win32PlatformTest, ATargetInUseIsReportedAndNothingIsLeftBehind) {
  WriteText(File("held.shp"), "old");
  HANDLE held = ::CreateFileA(File("held.shp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (const bool keepOld : {false, true}) {
    SCOPED_TRACE(keepOld ? "keeping the old file" : "plain");
    ReplacementFile out;
    ASSERT_EQ(out.Begin(File("held.shp")), 0);
    WriteText(out.TempPath(), "new");
    EXPECT_EQ(out.Commit(keepOld), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Names(), std::set<std::string>{"held.shp"});
  }
  ::CloseHandle(held);
  EXPECT_EQ(ReadText(File("held.shp")), "old");
  EXPECT_EQ(SystemMessage(ERROR_SHARING_VIOLATION), "The file is in use by another program");
  EXPECT_EQ(SystemMessage(ERROR_LOCK_VIOLATION), "The file is in use by another program");
  // Once it is let go, the same replacement works.
  ReplacementFile again;
  ASSERT_EQ(again.Begin(File("held.shp")), 0);
  WriteText(again.TempPath(), "new");
  EXPECT_EQ(again.Commit(true), 0);
  EXPECT_EQ(ReadText(File("held.shp")), "new");
}

// A file of a UTF-8 name, written through the wide calls (the test program runs in the
// system's own code page, in which std::filesystem and the streams take narrow names).
void WriteUtf8Named(const std::string& path, std::string_view text) {
  HANDLE file = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  ::CloseHandle(file);
}

// UTF-8 names in any script reach the system whole, through every call of the layer.
TEST_F(Win32PlatformTest, NamesInAnyScript) {
  const std::string base = dir_.Path().string() + "\\";
  for (const char* name : {"Straßen Süd.gcp", "Карта.gcp", "測量.gcp", "Höhen.gcp"}) {
    SCOPED_TRACE(name);
    const std::string path = base + name;
    ReplacementFile out;
    ASSERT_EQ(out.Begin(path), 0);
    {
      TextOutFile text;
      text.Create(out.TempPath());
      text.Write("x\n");
      text.Close();
    }
    ASSERT_EQ(out.Commit(true), 0);
    // The name on the disk, seen through the wide calls of std::filesystem.
    EXPECT_TRUE(fs::exists(dir_.Path() / fs::path(detail::Wide(name))));
    EXPECT_TRUE(RegularFileExists(path));
    EXPECT_TRUE(AnythingAt(path));
    MappedFile map;
    ASSERT_EQ(map.Map(path), 0);
    EXPECT_EQ(map.Bytes().size(), 2u);
    EXPECT_EQ(FileNameOf(path), name);
  }
  const std::string folder = base + "Ausgabe Ä";
  ASSERT_TRUE(::CreateDirectoryW(detail::Wide(folder).c_str(), nullptr));
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_FALSE(FolderExists(base + "Карта.gcp"));
  EXPECT_FALSE(RegularFileExists(folder));
}

// Paths from 240 to 300 characters: the temporary name adds to the final one, and past
// MAX_PATH only the wide calls in their long form reach the file.
TEST_F(Win32PlatformTest, PathsBeyondMaxPath) {
  const std::string base = dir_.Path().string();
  std::string folder = base + "\\" + std::string(100, 'd');
  std::string deeper = folder + "\\" + std::string(60, 'e');
  ASSERT_TRUE(::CreateDirectoryW(detail::WidePath(folder).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(detail::WidePath(deeper).c_str(), nullptr));
  std::vector<std::string> made;
  for (const std::size_t length : {240u, 260u, 300u}) {
    SCOPED_TRACE(length);
    ASSERT_LT(deeper.size() + 6, length);
    const std::string path = deeper + "\\" + std::string(length - deeper.size() - 5, 'n') + ".gcp";
    ASSERT_EQ(path.size(), length);
    ReplacementFile out;
    ASSERT_EQ(out.Begin(path), 0);
    WriteUtf8Named(out.TempPath(), "x");
    ASSERT_EQ(out.Commit(true), 0);
    EXPECT_TRUE(RegularFileExists(path));
    EXPECT_TRUE(FolderExists(deeper));
    MappedFile map;
    EXPECT_EQ(map.Map(path), 0);
    made.push_back(path);
  }
  // The test folder's own removal would stop at MAX_PATH.
  for (const std::string& path : made) EXPECT_TRUE(::DeleteFileW(detail::WidePath(path).c_str()));
  EXPECT_TRUE(::RemoveDirectoryW(detail::WidePath(deeper).c_str()));
  EXPECT_TRUE(::RemoveDirectoryW(detail::WidePath(folder).c_str()));
}

TEST_F(Win32PlatformTest, WildcardsExpandToTheMatchingFilesSorted) {
  const std::string dir = dir_.Path().string() + "\\";
  for (const char* name : {"b.shp", "A.shp", "c.SHP", "a.shpx", "x.gcp", "Straßen Süd.shp", "r1.shp", "r22.shp"})
    WriteUtf8Named(dir + name, "x");
  fs::create_directory(File("folder.shp"));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expanded;
  } cases[] = {
      {{dir + "*.shp"},
       {dir + "A.shp", dir + "b.shp", dir + "c.SHP", dir + "r1.shp", dir + "r22.shp", dir + "Straßen Süd.shp"}},
      {{dir + "r?.shp", dir + "*.gcp"}, {dir + "r1.shp", dir + "x.gcp"}},
      {{dir + "Stra*"}, {dir + "Straßen Süd.shp"}},
      // Nothing matches: kept as typed, to be reported as missing.
      {{dir + "none*.gcp", "plain.shp"}, {dir + "none*.gcp", "plain.shp"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandWildcards(c.args), c.expanded) << c.args.front();

  struct Match {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  } matches[] = {
      {L"roads.shp", L"*.shp", true},   {L"roads.SHP", L"*.shp", true},  {L"roads.shpx", L"*.shp", false},
      {L"a.shp", L"?.shp", true},       {L"ab.shp", L"?.shp", false},    {L"a.b.shp", L"*.*", true},
      {L"x", L"*", true},               {L"", L"*", true},               {L"abc", L"a*c*", true},
      {L"abcabd", L"*abd", true},       {L"ÄRGER.gcp", L"ä*", true},     {L"x.gcp", L"*.shp", false},
  };
  for (const Match& m : matches) EXPECT_EQ(MatchesWildcard(m.name, m.pattern), m.matches) << detail::Utf8(m.name);
}

TEST_F(Win32PlatformTest, PathServices) {
  WriteText(File("f"), "x");
  EXPECT_TRUE(AnythingAt(File("f")));
  EXPECT_TRUE(AnythingAt(dir_.Path().string()));
  EXPECT_FALSE(AnythingAt(File("missing")));
  EXPECT_FALSE(AnythingAt(File("missing\\f")));
  EXPECT_FALSE(AnythingAt(""));
  struct Name {
    const char* path;
    const char* name;
  } names[] = {{"a.shp", "a.shp"}, {"C:\\d\\a.shp", "a.shp"}, {"d/e/a.shp", "a.shp"}, {"C:a.shp", "a.shp"}};
  for (const Name& n : names) EXPECT_EQ(FileNameOf(n.path), n.name);
  // Letter case, '/' and ".." do not make another file.
  EXPECT_EQ(NormalPathKey(File("Out.GCP")), NormalPathKey(dir_.Path().string() + "/sub/../out.gcp"));
  EXPECT_NE(NormalPathKey(File("out.gcp")), NormalPathKey(File("out2.gcp")));
}

TEST(Win32StatusTextTest, TheReasonComesFirstAndTheNameWithoutItsFolder) {
  struct Case {
    std::string status, input, shown;
  } cases[] = {
      {"Cannot write the output file C:\\Vermessung\\roads.gcp: Access is denied.", "C:\\Vermessung\\roads.shp",
       "Access is denied. - Cannot write the output file roads.gcp"},
      {"Cannot write the output file D:\\x y\\Straßen Süd.DBF: the file is in use", "D:\\x y\\Straßen Süd.gcp",
       "The file is in use - Cannot write the output file Straßen Süd.DBF"},
      {"Cannot read the GCP file: C:\\a\\p.gcp does not exist", "C:\\a\\p.gcp",
       "Cannot read the GCP file: p.gcp does not exist"},
      {"No points in the shape file", "C:\\a\\p.shp", "No points in the shape file"},
      // A name of another set keeps the order.
      {"Cannot read the projection file C:\\a\\w.prj: it is empty", "C:\\a\\p.gcp",
       "Cannot read the projection file w.prj: it is empty"},
      {"Cannot open the shape file: bad header", "p.shp", "Cannot open the shape file: bad header"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReasonFirst(c.status, c.input), c.shown) << c.status;
}

TEST(Win32ServicesTest, MessagesDatesAndTheDisplay) {
  const std::string missing = SystemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing.empty());
  EXPECT_NE(missing.back(), '\n');
  EXPECT_NE(missing, SystemMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SystemMessage(kNotOpen), "File not open");

  const LocalDate real = Today();
  EXPECT_GE(real.year, 2024);
  SetClockHook([] { return LocalDate{1999, 12, 31}; });
  EXPECT_EQ(Today().year, 1999);
  SetClockHook({});
  EXPECT_EQ(Today().year, real.year);

  std::string what = "unchanged";
  EXPECT_EQ(ProbeDisplay(what), DisplayState::kAvailable);
}

TEST(Win32MemoryTest, BlocksGrowKeepingTheirContents) {
  constexpr std::size_t kSmall = 1000, kLarge = std::size_t{8} << 20;
  auto* block = static_cast<unsigned char*>(AllocateBlock(kSmall));
  ASSERT_NE(block, nullptr);
  for (std::size_t i = 0; i < kSmall; ++i) block[i] = static_cast<unsigned char>(i);
  auto* grown = static_cast<unsigned char*>(ResizeBlock(block, kSmall, kLarge));
  ASSERT_NE(grown, nullptr);
  HintHugePages(grown, kLarge);
  for (std::size_t i = 0; i < kSmall; ++i) ASSERT_EQ(grown[i], static_cast<unsigned char>(i));
  grown[kLarge - 1] = 7;
  FreeBlock(grown, kLarge);
}

}  // namespace
}  // namespace lodrin::platform
