#include "platform/display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lodrin::platform {

namespace {

// How long a display on another host may take to answer.
constexpr int kConnectTimeoutMs = 3000;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Connects fd to address and closes it; true when the connection was accepted in time.
bool Connects(int fd, const sockaddr* address, socklen_t length) {
  bool ok = ::connect(fd, address, length) == 0;
  if (!ok && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    ok = ::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
         error == 0;
  }
  ::close(fd);
  return ok;
}

// A local socket; abstract names start with a NUL byte.
bool LocalSocketAnswers(std::string_view name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  return Connects(fd, reinterpret_cast<const sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size()));
}

bool TcpAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd >= 0) ok = Connects(fd, a->ai_addr, a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return ok;
}

// An X display "[host]:number[.screen]": a local socket without a host, TCP port 6000 +
// number with one.
bool X11Answers(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5) return false;
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + number;
    return LocalSocketAnswers(std::string(1, '\0') + path) || LocalSocketAnswers(path);
  }
  return TcpAnswers(host, 6000 + std::stoi(number));
}

bool WaylandAnswers(const std::string& name) {
  if (name.starts_with('/')) return LocalSocketAnswers(name);
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  return !runtime.empty() && LocalSocketAnswers(runtime + "/" + name);
}

}  // namespace

DisplayState ProbeDisplay(std::string& what) {
  const std::string x11 = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  const std::string platform = Env("QT_QPA_PLATFORM");
  const std::string name = platform.substr(0, platform.find_first_of(":;"));
  if (name == "offscreen" || name == "minimal") {
    what = "QT_QPA_PLATFORM=" + platform;
    return DisplayState::kHeadless;
  }
  const bool wantX11 = name.empty() || name == "xcb";
  const bool wantWayland = name.empty() || name.starts_with("wayland");
  if (!wantX11 && !wantWayland) return DisplayState::kAvailable;  // another platform decides itself
  if ((!wantX11 || x11.empty()) && (!wantWayland || wayland.empty())) {
    what = wantX11 ? "DISPLAY" : "WAYLAND_DISPLAY";
    return DisplayState::kHeadless;
  }
  if (wantWayland && !wayland.empty() && WaylandAnswers(wayland)) return DisplayState::kAvailable;
  if (wantX11 && !x11.empty() && X11Answers(x11)) return DisplayState::kAvailable;
  what = wantX11 && !x11.empty() ? "DISPLAY=" + x11 : "WAYLAND_DISPLAY=" + wayland;
  return DisplayState::kUnreachable;
}

}  // namespace lodrin::platform
