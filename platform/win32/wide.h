// File names on Windows: the programs hold them as UTF-8 and give them to the system's wide
// (...W) calls, converted here. The ...A calls would serve UTF-8 through the process code page
// too, but they stop at MAX_PATH characters.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace lodrin::platform::detail {

inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The full path of a name, through GetFullPathNameW ("." and ".." resolved, '/' made '\').
inline std::wstring FullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

// A UTF-8 path as the wide calls take it. A long one (from MAX_PATH less the 12 characters a
// folder's name must leave) becomes a full path in the \\?\ form, which the system takes up to
// its limit of 32,767 characters whether or not long paths are enabled; a short one stays as it
// is, relative or not.
inline std::wstring WidePath(std::string_view utf8) {
  std::wstring wide = Wide(utf8);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  const std::wstring full = FullPath(wide);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace lodrin::platform::detail
