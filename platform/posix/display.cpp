#include "platform/display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace lodrin::platform {

namespace {

// The whole probe, every address and both window systems together, ends within this time: a
// display that has not completed its greeting by then counts as none.
constexpr auto kProbeLimit = std::chrono::milliseconds(2000);

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What is left of the probe's time, in whole milliseconds for poll().
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A socket closed when it goes out of scope.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects the non-blocking socket to address by the deadline.
bool Connect(const Socket& socket, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  if (::connect(socket.fd(), address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  pollfd p{socket.fd(), POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  return ::poll(&p, 1, RemainingMs(deadline)) == 1 &&
         ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool SendAll(const Socket& socket, const std::vector<std::uint8_t>& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd p{socket.fd(), POLLOUT, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) != 1) return false;
  }
  return true;
}

// The first byte of the server's answer; -1 when the peer closes, fails or says nothing in time.
int ReadFirstByte(const Socket& socket, Clock::time_point deadline) {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::recv(socket.fd(), &byte, 1, 0);
    if (n == 1) return byte;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return -1;
    pollfd p{socket.fd(), POLLIN, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) != 1) return -1;
  }
}

// One entry of an Xauthority file.
struct AuthEntry {
  std::uint16_t family = 0;
  std::string address, number, name, data;
};

constexpr std::uint16_t kFamilyInternet = 0;
constexpr std::uint16_t kFamilyInternet6 = 6;
constexpr std::uint16_t kFamilyLocal = 256;
constexpr std::uint16_t kFamilyWild = 65535;

std::vector<AuthEntry> ReadXauthority() {
  std::string path = Env("XAUTHORITY");
  if (path.empty()) {
    const std::string home = Env("HOME");
    if (home.empty()) return {};
    path = home + "/.Xauthority";
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<AuthEntry> entries;
  std::size_t at = 0;
  auto u16 = [&](std::uint16_t& value) {
    if (at + 2 > bytes.size()) return false;
    value = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 |
                                       static_cast<std::uint8_t>(bytes[at + 1]));
    at += 2;
    return true;
  };
  auto counted = [&](std::string& value) {
    std::uint16_t length = 0;
    if (!u16(length) || at + length > bytes.size()) return false;
    value = bytes.substr(at, length);
    at += length;
    return true;
  };
  for (AuthEntry e;
       u16(e.family) && counted(e.address) && counted(e.number) && counted(e.name) && counted(e.data);)
    entries.push_back(e);
  return entries;
}

// The MIT-MAGIC-COOKIE-1 of the display, as Xlib picks it: the entry for this host (local
// connections) or the peer's address (TCP), or a wildcard entry, with the display's number.
std::vector<std::uint8_t> SetupRequest(const std::string& number, bool local, const sockaddr* peer) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string peerAddress;
  std::uint16_t peerFamily = kFamilyWild;
  if (!local && peer != nullptr && peer->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(peer);
    peerAddress.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
    peerFamily = kFamilyInternet;
    // Xlib counts a loopback peer as this host.
    if (static_cast<std::uint8_t>(peerAddress[0]) == 127) local = true;
  } else if (!local && peer != nullptr && peer->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(peer);
    peerAddress.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    peerFamily = kFamilyInternet6;
    static constexpr std::uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(&in6->sin6_addr, kLoopback, 16) == 0) local = true;
  }
  std::string name, data;
  for (const AuthEntry& e : ReadXauthority()) {
    if (e.name != "MIT-MAGIC-COOKIE-1" || (!e.number.empty() && e.number != number)) continue;
    const bool matches = e.family == kFamilyWild ||
                         (local && e.family == kFamilyLocal && e.address == host) ||
                         (!local && e.family == peerFamily && e.address == peerAddress);
    if (matches) {
      name = e.name;
      data = e.data;
      break;
    }
  }
  // Byte order 'l' (least significant first), protocol 11.0, the lengths of the
  // authorization's name and data, then both, each padded to 4 bytes.
  std::vector<std::uint8_t> request = {'l',
                                       0,
                                       11,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(name.size()),
                                       static_cast<std::uint8_t>(name.size() >> 8),
                                       static_cast<std::uint8_t>(data.size()),
                                       static_cast<std::uint8_t>(data.size() >> 8),
                                       0,
                                       0};
  for (const std::string* part : {&name, &data}) {
    request.insert(request.end(), part->begin(), part->end());
    request.resize((request.size() + 3) / 4 * 4, 0);
  }
  return request;
}

// Connects and completes the X connection setup; true when the server answers Success (1).
// A refused or closed connection, an answer of Failed or Authenticate, or silence do not count.
bool X11SetupSucceeds(int family, int type, int protocol, const sockaddr* address, socklen_t length,
                      const std::string& number, bool local, Clock::time_point deadline) {
  const Socket socket(::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol));
  if (socket.fd() < 0 || !Connect(socket, address, length, deadline)) return false;
  return SendAll(socket, SetupRequest(number, local, local ? nullptr : address), deadline) &&
         ReadFirstByte(socket, deadline) == 1;
}

sockaddr_un LocalAddress(std::string_view name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  length = 0;
  if (name.empty() || name.size() >= sizeof address.sun_path) return address;
  std::memcpy(address.sun_path, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  return address;
}

// An X display "[host]:number[.screen]": a local socket without a host (the abstract name
// first, then the file), TCP port 6000 + number with one.
bool X11Answers(const std::string& display, Clock::time_point deadline) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
    return false;
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const std::string& name : {std::string(1, '\0') + path, path}) {
      socklen_t length = 0;
      const sockaddr_un address = LocalAddress(name, length);
      if (length != 0 &&
          X11SetupSucceeds(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address), length,
                           number, true, deadline))
        return true;
      if (RemainingMs(deadline) == 0) return false;
    }
    return false;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(6000 + std::stoi(number)).c_str(), &hints, &found) != 0)
    return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr && !ok && RemainingMs(deadline) > 0; a = a->ai_next)
    ok = X11SetupSucceeds(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen, number,
                          false, deadline);
  ::freeaddrinfo(found);
  return ok;
}

// A Wayland compositor says nothing before its client speaks: an accepted connection counts.
bool WaylandAnswers(const std::string& name, Clock::time_point deadline) {
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  if (!name.starts_with('/') && runtime.empty()) return false;
  socklen_t length = 0;
  const sockaddr_un address = LocalAddress(name.starts_with('/') ? name : runtime + "/" + name, length);
  const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  return length != 0 && socket.fd() >= 0 &&
         Connect(socket, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

}  // namespace

DisplayState ProbeDisplay(std::string& what) {
  const Clock::time_point deadline = Clock::now() + kProbeLimit;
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
  if (wantWayland && !wayland.empty() && WaylandAnswers(wayland, deadline)) return DisplayState::kAvailable;
  if (wantX11 && !x11.empty() && X11Answers(x11, deadline)) return DisplayState::kAvailable;
  what = wantX11 && !x11.empty() ? "DISPLAY=" + x11 : "WAYLAND_DISPLAY=" + wayland;
  return DisplayState::kUnreachable;
}

}  // namespace lodrin::platform
