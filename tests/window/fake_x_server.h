// A stand-in for an X server on a loopback TCP port or an abstract local socket, for the
// display probe: it accepts connections and answers them in one of a few ways.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lodrin::testing {

enum class XPeer {
  kCloses,       // accepts and closes at once (a stale ssh -X forward)
  kSilent,       // accepts and never answers
  kGarbage,      // answers with text that is no X reply
  kFails,        // answers the setup with Failed (0)
  kSucceeds,     // answers the setup with Success (1)
  kNeedsCookie,  // Success only when the request carries `cookie`, Failed otherwise
};

class FakeXServer {
 public:
  // Listens on a free loopback TCP port 6000 + n (display "127.0.0.1:n") or, with local set,
  // on the abstract socket of display ":n".
  FakeXServer(XPeer peer, bool local, std::string cookie = {}) : peer_(peer), cookie_(std::move(cookie)) {
    for (int n = 150; n < 400 && fd_ < 0; ++n) {
      const int fd = ::socket(local ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      bool bound = false;
      if (local) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(n);
        std::memcpy(address.sun_path, name.data(), name.size());
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                       static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
      } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      }
      if (bound && ::listen(fd, 8) == 0) {
        fd_ = fd;
        display_ = (local ? ":" : "127.0.0.1:") + std::to_string(n);
      } else {
        ::close(fd);
      }
    }
    if (fd_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeXServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
  }
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  // The DISPLAY value that reaches this server; empty when no port or name was free.
  const std::string& Display() const { return display_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Answer(client);
    }
  }

  // The setup request: 12 bytes, then the authorization's name and data, each padded to 4.
  std::string ReadRequest(int client) {
    std::string request;
    auto readTo = [&](std::size_t size) {
      while (request.size() < size && !stop_) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        char buffer[256];
        const ssize_t n = ::recv(client, buffer, std::min(sizeof buffer, size - request.size()), 0);
        if (n <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      return request.size() >= size;
    };
    if (!readTo(12)) return request;
    const auto u16 = [&](std::size_t at) {
      return static_cast<std::size_t>(static_cast<unsigned char>(request[at]) |
                                      static_cast<unsigned char>(request[at + 1]) << 8);
    };
    const std::size_t name = (u16(6) + 3) / 4 * 4, data = (u16(8) + 3) / 4 * 4;
    readTo(12 + name + data);
    return request;
  }

  void Answer(int client) {
    switch (peer_) {
      case XPeer::kCloses:
        ::close(client);
        return;
      case XPeer::kSilent:
        held_.push_back(client);
        return;
      case XPeer::kGarbage:
        Send(client, "HTTP/1.0 400 Bad Request\r\n\r\n");
        break;
      case XPeer::kFails:
        ReadRequest(client);
        Send(client, std::string("\0\x0b\x0b\0\0\0\0\0", 8));
        break;
      case XPeer::kSucceeds:
        ReadRequest(client);
        Send(client, std::string("\x01\0\x0b\0\0\0\0\0", 8));
        break;
      case XPeer::kNeedsCookie: {
        const std::string request = ReadRequest(client);
        const bool carries = !cookie_.empty() && request.find(cookie_) != std::string::npos &&
                             request.find("MIT-MAGIC-COOKIE-1") != std::string::npos;
        Send(client,
             carries ? std::string("\x01\0\x0b\0\0\0\0\0", 8) : std::string("\0\x0b\x0b\0\0\0\0\0", 8));
        break;
      }
    }
    ::close(client);
  }

  static void Send(int client, const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  XPeer peer_;
  std::string cookie_;
  int fd_ = -1;
  std::string display_;
  std::vector<int> held_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace lodrin::testing
