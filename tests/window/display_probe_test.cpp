// The display probe: a display counts only when it completes the X connection setup, within
// two seconds; a peer that closes, answers garbage, refuses the setup or says nothing counts
// as none. Only loopback ports and abstract local sockets of this machine are used.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/display.h"
#include "tests/common/temp_dir.h"
#include "tests/window/fake_x_server.h"

namespace lodrin::testing {
namespace {

using platform::DisplayState;

// Sets environment variables for one test and puts the old values back after it.
class EnvGuard {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    Apply(name, value);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first.c_str(), it->second);
  }

 private:
  static void Apply(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct ProbeCase {
  const char* what;
  XPeer peer;
  bool local;
  DisplayState expected;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.what;
}

class DisplayProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DisplayProbeTest, CountsADisplayOnlyWhenItsSetupSucceeds) {
  const ProbeCase& c = GetParam();
  TempDir dir;
  FakeXServer server(c.peer, c.local);
  ASSERT_FALSE(server.Display().empty()) << "no free loopback port or socket name";
  EnvGuard env;
  env.Set("DISPLAY", server.Display());
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("QT_QPA_PLATFORM", std::nullopt);
  env.Set("XAUTHORITY", dir.File("no-such-file"));
  std::string what;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::ProbeDisplay(what), c.expected) << server.Display();
  // A silent peer is given up after two seconds; the bound here leaves room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  if (c.expected == DisplayState::kUnreachable) {
    EXPECT_EQ(what, "DISPLAY=" + server.Display());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, DisplayProbeTest,
    ::testing::Values(ProbeCase{"TcpCloses", XPeer::kCloses, false, DisplayState::kUnreachable},
                      ProbeCase{"LocalCloses", XPeer::kCloses, true, DisplayState::kUnreachable},
                      ProbeCase{"TcpSilent", XPeer::kSilent, false, DisplayState::kUnreachable},
                      ProbeCase{"LocalSilent", XPeer::kSilent, true, DisplayState::kUnreachable},
                      ProbeCase{"TcpGarbage", XPeer::kGarbage, false, DisplayState::kUnreachable},
                      ProbeCase{"TcpFails", XPeer::kFails, false, DisplayState::kUnreachable},
                      ProbeCase{"LocalFails", XPeer::kFails, true, DisplayState::kUnreachable},
                      ProbeCase{"TcpSucceeds", XPeer::kSucceeds, false, DisplayState::kAvailable},
                      ProbeCase{"LocalSucceeds", XPeer::kSucceeds, true, DisplayState::kAvailable}),
    [](const ::testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.what); });

// One Xauthority entry: family, address, display number, name, data, each counted in two
// bytes, most significant first.
std::string AuthEntry(std::uint16_t family, const std::string& address, const std::string& number,
                      const std::string& name, const std::string& data) {
  std::string entry;
  auto u16 = [&](std::size_t value) {
    entry += static_cast<char>(value >> 8);
    entry += static_cast<char>(value & 0xFF);
  };
  u16(family);
  for (const std::string* part : {&address, &number, &name, &data}) {
    u16(part->size());
    entry += *part;
  }
  return entry;
}

// The setup carries the display's cookie from the Xauthority file: the entry of this host for
// its number, not one of another display or another host.
TEST(DisplayProbeCookie, SendsTheCookieOfTheDisplay) {
  const std::string cookie("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16);
  for (const bool local : {true, false}) {
    SCOPED_TRACE(local ? "local socket" : "loopback TCP");
    TempDir dir;
    FakeXServer server(XPeer::kNeedsCookie, local, cookie);
    ASSERT_FALSE(server.Display().empty());
    const std::string number = server.Display().substr(server.Display().rfind(':') + 1);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string wrong(16, 'x');
    std::ofstream(dir.File("auth"), std::ios::binary)
        << AuthEntry(256, host, number + "0", "MIT-MAGIC-COOKIE-1", wrong)
        << AuthEntry(256, "another-host", number, "MIT-MAGIC-COOKIE-1", wrong)
        << AuthEntry(256, host, number, "MIT-MAGIC-COOKIE-1", cookie);
    EnvGuard env;
    env.Set("DISPLAY", server.Display());
    env.Set("WAYLAND_DISPLAY", std::nullopt);
    env.Set("QT_QPA_PLATFORM", std::nullopt);
    env.Set("XAUTHORITY", dir.File("auth"));
    std::string what;
    EXPECT_EQ(platform::ProbeDisplay(what), DisplayState::kAvailable);
    // Without the file the server refuses the setup.
    env.Set("XAUTHORITY", dir.File("none"));
    EXPECT_EQ(platform::ProbeDisplay(what), DisplayState::kUnreachable);
  }
}

}  // namespace
}  // namespace lodrin::testing
