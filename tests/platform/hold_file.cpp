// lodrin_hold_file FILE MILLISECONDS READY: holds FILE open as a viewer or a virus scanner does
// (reading, others may read and write but not rename or remove it), writes the file READY once
// it holds it, and lets go after the given time. The Windows stage runs it beside
// lodrin-convert.exe to check how a conversion meets a file that another program has open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: lodrin_hold_file FILE MILLISECONDS READY\n", stderr);
    return 2;
  }
  HANDLE file = ::CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "lodrin_hold_file: cannot open %s (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  HANDLE ready = ::CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
  ::Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  ::CloseHandle(file);
  return 0;
}
