// The real program, as `polaiga-alertmanager --fleet`, beside a real database and a receiver that takes all alerts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/descriptor.h"
#include "database/duties.h"
#include "support/program.h"
#include "support/sent.h"
#include "support/temp_dir.h"
#include "support/test_postgres.h"

namespace polaiga::alertmanager {
namespace fleet_program_test {

using engine::test::Child;
using engine::test::comes_true;
using nlohmann::json;

// Answers each request with 200, and keeps the alerts that it was told.
class Receiver {
 public:
  Receiver() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool listens = ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
                         ::listen(listener_.get(), 4) == 0 &&
                         ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (!listens) throw std::runtime_error("the receiver cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    is_over_ = true;
    thread_.join();
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The name of the alert that was told last, with " over" when it has ended.
  std::string last() const {
    const std::lock_guard lock(mutex_);
    if (last_.is_null()) return "";
    const bool is_over = last_.at("endsAt") < engine::format_moment(std::time(nullptr) + 2);
    return last_.at("labels").at("alertname").get<std::string>() + (is_over ? " over" : "");
  }

 private:
  bool is_readable(int fd) const {
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, 20) > 0;
  }
  void run() {
    while (!is_over_) {
      if (!is_readable(listener_.get())) continue;
      const engine::Descriptor client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      serve(client.get());
    }
  }
  void serve(int client) {
    std::string received;
    while (!is_over_) {
      if (!is_readable(client)) continue;
      char part[4096];
      const ssize_t size = ::recv(client, part, sizeof part, 0);
      if (size <= 0) return;
      received.append(part, static_cast<std::size_t>(size));
      const std::size_t body = received.find("\r\n\r\n");
      const std::size_t length = received.find("Content-Length: ");
      if (body == std::string::npos || length == std::string::npos) continue;
      const std::size_t want = body + 4 + std::stoul(received.substr(length + 16));
      if (received.size() < want) continue;
      const std::lock_guard lock(mutex_);
      const json alerts = json::parse(received.substr(body + 4));
      last_ = alerts.back();
      received.clear();
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
      if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
    }
  }

  engine::Descriptor listener_;
  int port_ = 0;
  std::atomic<bool> is_over_ = false;
  mutable std::mutex mutex_;
  json last_;
  std::thread thread_;
};

TEST(FleetProgram, TellsAnAlarmAndItsEnd) {
  const fleet::TestDatabase test;
  fleet::Database database(test.url("polaiga_collector"), "fleet_program_test");
  fleet::Intake intake(database);
  const Receiver receiver;
  const engine::test::TempDir dir;
  Child program(POLAIGA_ALERTMANAGER " --every 1 --fleet '" + test.url("polaiga_viewer") + "' --url " + receiver.url(),
                dir);
  ASSERT_TRUE(program.has_complained("ready: telling 1 Alertmanagers what is in the fleet's database"));
  fleet::sent::take(intake, fleet::sent::sender(), fleet::sent::raised(1));
  fleet::Duties(database).find_groups(std::chrono::seconds(60));
  EXPECT_TRUE(comes_true([&] { return receiver.last() == engine::fault_name(395); })) << receiver.last();
  fleet::sent::take(intake, fleet::sent::sender(), fleet::sent::cleared(2, 1));
  EXPECT_TRUE(comes_true([&] { return receiver.last() == std::string(engine::fault_name(395)) + " over"; }))
      << receiver.last();
  program.kill(SIGTERM);
  EXPECT_EQ(program.wait().status, 0);
}

TEST(FleetProgram, WrongOptions) {
  const engine::test::Shell shell;
  EXPECT_EQ(shell.run(POLAIGA_ALERTMANAGER " --fleet postgresql://host/fleet").status, 2) << "there is no --url";
  EXPECT_EQ(shell.run(POLAIGA_ALERTMANAGER " --fleet postgresql://host/fleet --url ftp://x").status, 2);
  const auto password =
      shell.run(POLAIGA_ALERTMANAGER " --fleet postgresql://a:secret@host/fleet --url http://127.0.0.1:1");
  EXPECT_EQ(password.status, 2);
  EXPECT_EQ(password.err.find("secret"), std::string::npos) << password.err;
}

}  // namespace fleet_program_test
}  // namespace polaiga::alertmanager
