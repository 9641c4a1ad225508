/*
 * Finds the window module on disk, loads it with dlopen and looks up its entry function by name.
 * The first candidate that is a regular file decides: if it fails to load or lacks the entry, the
 * later one is not tried. Each failing path fills the reason before returning nullptr.
 */
#include "app/qt/window_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef LODRIN_WINDOW_MODULE_RELDIR
#define LODRIN_WINDOW_MODULE_RELDIR "../lib/lodrin"
#endif

namespace lodrin {

std::vector<std::string> WindowModuleCandidates(const std::string& programDir, const std::string& installedRelDir) {
  const std::filesystem::path dir(programDir);
  // Normalising works on the text alone: "/opt/x/bin" with "../lib/lodrin" becomes
  // "/opt/x/lib/lodrin/lodrin-window.so".
  return {(dir / kWindowModuleName).lexically_normal().string(),
          (dir / installedRelDir / kWindowModuleName).lexically_normal().string()};
}

WindowEntry LoadWindowEntry(std::string& failure) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    failure = "the program's own path is unknown (" + ec.message() + ")";
    return nullptr;
  }
  for (const std::string& path : WindowModuleCandidates(program.parent_path().string(), LODRIN_WINDOW_MODULE_RELDIR)) {
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // Kept loaded for the rest of the process: the toolkit is not made to be unloaded.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves functions at load, so a missing one fails here rather than at its first
    // call.
    if (module == nullptr) {
      const char* reason = ::dlerror();
      failure = reason != nullptr ? reason : path;
      return nullptr;
    }
    if (void* entry = ::dlsym(module, "LodrinWindowMain")) return reinterpret_cast<WindowEntry>(entry);
    failure = path + " has no window entry point";
    return nullptr;
  }
  failure = std::string(kWindowModuleName) + " is neither beside the program nor in its module folder";
  return nullptr;
}

}  // namespace lodrin
