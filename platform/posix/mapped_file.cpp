#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace lodrin::platform {

namespace {

// The guarded views. A read of a page past the end of a file that was shortened after it was
// mapped raises SIGBUS; the handler puts a page of zeros there instead, marks the view, and
// the reading instruction runs again. Signals elsewhere go on to the handler that was there
// before (or end the process as they would have).
struct GuardSlot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};
constexpr int kGuardSlots = 64;
GuardSlot g_guards[kGuardSlots];
std::uintptr_t g_page_size = 4096;
struct sigaction g_previous_bus{};

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardSlot& slot : g_guards) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(address & ~(g_page_size - 1));
    if (::mmap(page, g_page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      slot.faulted.store(true, std::memory_order_release);
      return;
    }
  }
  if ((g_previous_bus.sa_flags & SA_SIGINFO) != 0 && g_previous_bus.sa_sigaction != nullptr) {
    g_previous_bus.sa_sigaction(signal, info, context);
  } else if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN) {
    g_previous_bus.sa_handler(signal);
  } else {
    // Returning runs the access again, which now ends the process as it would have.
    ::signal(signal, SIG_DFL);
  }
}

void InstallGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) g_page_size = static_cast<std::uintptr_t>(page);
    struct sigaction action{};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_bus);
  });
}

// A free slot for the view [begin, end), or -1 when all are taken (the view is then unguarded).
int Guard(const std::byte* data, std::uint64_t size) {
  InstallGuard();
  for (int i = 0; i < kGuardSlots; ++i) {
    std::uintptr_t expected = 0;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (g_guards[i].begin.compare_exchange_strong(expected, begin, std::memory_order_acq_rel)) {
      g_guards[i].faulted.store(false, std::memory_order_relaxed);
      g_guards[i].end.store(begin + size, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void Unguard(int slot) {
  if (slot < 0) return;
  g_guards[slot].end.store(0, std::memory_order_release);
  g_guards[slot].begin.store(0, std::memory_order_release);
}

}  // namespace

int MappedFile::OpenFile(const std::string& path) {
  Release();
  // O_NONBLOCK keeps a FIFO given as input from blocking the open; it is refused below.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int MappedFile::CreateMapping() {
  if (fd_ < 0) return EBADF;
  // A mapping of length zero does not exist: an empty file cannot be mapped.
  if (size_ == 0) return EINVAL;
  mapping_ready_ = true;
  return 0;
}

int MappedFile::MapView(bool populate) {
  if (!mapping_ready_) return EINVAL;
  // A reader going through every byte once: populating the view up front replaces a page
  // fault per 4 KiB with one pass of read-ahead.
  const int flags = MAP_PRIVATE | (populate ? MAP_POPULATE : 0);
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, flags, fd_, 0);
  if (p == MAP_FAILED) return errno;
  data_ = static_cast<const std::byte*>(p);
  guard_ = Guard(data_, size_);
  return 0;
}

bool MappedFile::Changed() const noexcept {
  return changed_ || (guard_ >= 0 && g_guards[guard_].faulted.load(std::memory_order_acquire));
}

void MappedFile::Release() noexcept {
  if (data_ != nullptr) {
    Unguard(guard_);
    guard_ = -1;
    ::munmap(const_cast<std::byte*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
  }
  changed_ = false;
  mapping_ready_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  size_ = 0;
}

}  // namespace lodrin::platform
