// The system calls behind ReplacementFile, one set per backend. Every call that can fail
// returns 0 or the system's error code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin::platform::detail {

// The system's codes for an object in the wrong state, an operation the file system lacks,
// and a name that is taken.
extern const int kInvalidStateCode;
extern const int kNotSupportedCode;
extern const int kExistsCode;

// A number that tells this process from the others running now.
unsigned long ProcessId();
// Whether the process with this number still runs on this machine; true when that cannot be
// told (so that its files are left alone).
bool ProcessRunning(unsigned long id);
// What writing needs of the process once: on POSIX a file-size limit must be a write error,
// not a signal that ends the process.
void PrepareWrites();
// The file a write to path reaches: path itself, or the end of the links it names. A missing
// end is the new file's name.
int ResolveLinks(const std::string& path, std::string& target);
// 0 when target may be replaced or does not exist yet; else the code that writing it in place
// would have met (a read-only file, a folder, a device).
int CheckReplaceable(const std::string& target);
// Creates path as a new empty file, never opening an existing one: kExistsCode when the name is
// taken.
int CreateNew(const std::string& path);
// Whether target exists (existed); when it does and apply is set, gives temp what the new file
// keeps of the old one (permissions, owner or attributes).
int CarryOver(const std::string& target, const std::string& temp, bool apply, bool& existed);
// A second name for an existing file; false where the file system cannot link it.
bool HardLink(const std::string& existing, const std::string& name);
// Moves from over to in one step, replacing a file there.
int MoveOver(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);
// The names in folder dir ("" is the current folder), without "." and "..".
int ListFolder(const std::string& dir, std::vector<std::string>& names);
// Brings a written file's data, and a folder's entries, to the disk.
int SyncFile(const std::string& path);
int SyncFolder(const std::string& dir);
// False when folder dir ("" is the current folder) exists and this process may not make new
// names in it; true otherwise.
bool FolderWritable(const std::string& dir);
// "a FIFO", "a folder", "a device", "a socket" for what stands at path; empty for a regular
// file or nothing.
std::string NonRegularKind(const std::string& path);

}  // namespace lodrin::platform::detail
