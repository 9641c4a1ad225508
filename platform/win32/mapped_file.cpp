// Win32: CreateFileW shared for reading, CreateFileMappingW, MapViewOfFile. The view is not
// guarded: a file opened with FILE_SHARE_READ alone cannot be written, shortened or removed by
// anyone else until it is closed, so no page of the view can lose its data. Changed() only
// reports a short ReadAt.
#include "platform/mapped_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace lodrin::platform {

using detail::HandleOf;

int MappedFile::OpenFile(const std::string& path) {
  Release();
  HANDLE file = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // A folder cannot be opened this way (ERROR_ACCESS_DENIED).
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  // Only a file on a disk: a pipe, a console or a device such as NUL is refused.
  LARGE_INTEGER size{};
  int rc = ::GetFileType(file) == FILE_TYPE_DISK ? 0 : ERROR_BAD_FILE_TYPE;
  if (rc == 0 && !::GetFileSizeEx(file, &size)) rc = static_cast<int>(::GetLastError());
  if (rc != 0) {
    ::CloseHandle(file);
    return rc;
  }
  if (int adopted = detail::AdoptHandle(file, fd_)) return adopted;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return 0;
}

int MappedFile::CreateMapping() {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  // A mapping of an empty file does not exist: the system refuses it (ERROR_FILE_INVALID).
  HANDLE mapping = ::CreateFileMappingW(HandleOf(fd_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return static_cast<int>(::GetLastError());
  mapping_ = mapping;
  mapping_ready_ = true;
  return 0;
}

int MappedFile::MapView(bool populate) {
  if (!mapping_ready_) return ERROR_INVALID_PARAMETER;
  void* view = ::MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return static_cast<int>(::GetLastError());
  data_ = static_cast<const std::byte*>(view);
  if (populate) {
    // A reader going through every byte once: reading the file in ahead of it spares a page
    // fault per page. Only a hint; the view works the same without it.
    WIN32_MEMORY_RANGE_ENTRY range{view, static_cast<SIZE_T>(size_)};
    ::PrefetchVirtualMemory(::GetCurrentProcess(), 1, &range, 0);
  }
  return 0;
}

bool MappedFile::Changed() const noexcept { return changed_; }

void MappedFile::Release() noexcept {
  if (data_ != nullptr) {
    ::UnmapViewOfFile(data_);
    data_ = nullptr;
  }
  if (mapping_ != nullptr) {
    ::CloseHandle(mapping_);
    mapping_ = nullptr;
  }
  changed_ = false;
  mapping_ready_ = false;
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace lodrin::platform
