// Logins at the running program: with curl as a browser's stand-in, over TCP and over a Unix socket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "support/web.h"

namespace polaiga::web::test {
namespace login_test {

using engine::test::comes_true;
using engine::test::Ended;
using nlohmann::json;

class LoginTest : public WebTest {
 protected:
  void SetUp() override {
    start_engine("--gateway \"$(id -un)\"");
    set_password("anna", "operator", "correct horse");
    set_password("bob", "viewer", "correct horse");
  }

  std::string users() const { return web_dir_.file("users"); }

  void set_password(const std::string& name, const std::string& role, const std::string& password) const {
    const Ended ended = shell_.run(POLAIGA_WEB " passwd --users " + users() + " --role " + role + " " + name, password);
    ASSERT_EQ(ended.status, 0) << ended.err;
  }

  // What curl prints: the body, then the status.
  std::string curl(const std::string& arguments) const {
    const Ended ended = shell_.run("curl -sS -w ' %{http_code}' " + arguments);
    EXPECT_EQ(ended.status, 0) << ended.err;
    return ended.out;
  }
  std::string status(const std::string& arguments) const { return curl("-o /dev/null " + arguments).substr(1); }
  // A browser's session: its cookie and its token.
  struct Session {
    std::string cookie;
    std::string csrf;
  };
  Session log_in(const std::string& name) const {
    const Ended ended = shell_.run("curl -sS -i -H 'Content-Type: application/json' -d '{\"name\":\"" + name +
                                   "\",\"password\":\"correct horse\"}' " + url("/login"));
    const std::size_t cookie = ended.out.find("polaiga-session=");
    const std::size_t body = ended.out.find("\r\n\r\n");
    EXPECT_NE(cookie, std::string::npos) << ended.out;
    if (cookie == std::string::npos || body == std::string::npos) return {};
    const json told = json::parse(ended.out.substr(body));
    return {.cookie = ended.out.substr(cookie, ended.out.find(';', cookie) - cookie), .csrf = told.at("csrf")};
  }
  // Comments on the first alarm; the status.
  std::string comment(const std::string& how) const {
    return status("-H 'Content-Type: application/json' -d '{\"do\":\"comment\",\"alarms\":\"1\",\"comment\":\"x\"}' " +
                  how);
  }
  // Who has commented on the first alarm, as the ledger has it.
  std::vector<std::string> commenters() const {
    std::vector<std::string> names;
    const json alarm = json::parse(shell_.run("$POLAIGA history --json --ledger " + ledger()).out);
    for (const json& action : alarm.at("actions")) names.push_back(action.at("on_behalf_of"));
    return names;
  }

  std::string url(const std::string& target) const { return "http://" + address() + target; }

  Shell shell_;
};

TEST_F(LoginTest, ABrowserLogsInAndOut) {
  start_web("--users " + users());
  const std::string jar = shell_.dir().file("jar");
  const std::string browser = "-H 'Accept: text/html' -b " + jar + " -c " + jar + " ";
  EXPECT_EQ(status(browser + url("/")), "303");
  EXPECT_NE(curl(browser + "-L " + url("/")).find("<form method=\"post\" action=\"/login\">"), std::string::npos);
  EXPECT_EQ(status(browser + "-d 'name=anna&password=wrong horse' " + url("/login")), "401");
  EXPECT_EQ(status(browser + "-d 'name=anna&password=correct horse' " + url("/login")), "303");
  EXPECT_EQ(status(browser + url("/api/v1/alarms")), "200");
  EXPECT_EQ(status(browser + "-X POST " + url("/logout")), "403") << "the token is missing";
  EXPECT_EQ(status(browser + "-X POST -H 'Origin: http://other.example' " + url("/logout")), "403");
  const std::string answer = curl("-b " + jar + " -c " + jar +
                                  " -H 'Content-Type: application/json' -d '{\"name\":\"anna\",\"password\":\"correct "
                                  "horse\"}' " +
                                  url("/login"));
  const json login = json::parse(answer.substr(0, answer.rfind(' ')));
  EXPECT_EQ(login.at("role"), "operator");
  EXPECT_EQ(
      status(browser + "-X POST -H 'X-CSRF-Token: " + login.at("csrf").get<std::string>() + "' " + url("/logout")),
      "303");
  EXPECT_EQ(status(browser + url("/api/v1/alarms")), "401");
}

TEST_F(LoginTest, AProgramSendsAPassword) {
  start_web("--users " + users());
  EXPECT_EQ(status(url("/api/v1/alarms")), "401");
  EXPECT_EQ(status("-u 'bob:correct horse' " + url("/api/v1/alarms")), "200");
  EXPECT_EQ(status("-u 'bob:wrong horse' " + url("/api/v1/alarms")), "401");
  EXPECT_EQ(get("/api/v1/alarms").header("www-authenticate"), "Basic realm=\"polaiga\", charset=\"UTF-8\"");
}

TEST_F(LoginTest, GuessesAreSlowedAndLoggedWithoutThePassword) {
  start_web("--users " + users());
  const std::string guess = "-u 'anna:guess number 1' " + url("/api/v1/alarms");
  EXPECT_EQ(status(guess), "401");
  // On a slow machine the first waits are over before the next guess comes; they get longer with each.
  std::string refused;
  EXPECT_TRUE(comes_true([&] {
    refused = shell_.run("curl -sS -i " + guess).out;
    return refused.find("HTTP/1.1 429 ") != std::string::npos;
  })) << refused;
  EXPECT_NE(refused.find("\r\nRetry-After: "), std::string::npos) << refused;
  EXPECT_TRUE(comes_true([&] { return status("-u 'anna:correct horse' " + url("/api/v1/alarms")) == "200"; }));
  const std::string said = web_dir_.read("err");
  EXPECT_NE(said.find("polaiga: a login from 127.0.0.1 failed: the password of 'anna' was wrong\n"), std::string::npos);
  EXPECT_EQ(said.find("guess number"), std::string::npos);
}

TEST_F(LoginTest, ASignalReadsTheUsersAnew) {
  start_web("--users " + users());
  const std::string carl = "-u 'carl:correct horse' " + url("/api/v1/alarms");
  EXPECT_EQ(status(carl), "401");
  set_password("carl", "viewer", "correct horse");
  web_->kill(SIGHUP);
  EXPECT_TRUE(web_->has_complained("the users were read anew; there are 3"));
  EXPECT_EQ(status(carl), "200");
  ASSERT_EQ(::chmod(users().c_str(), 0644), 0);
  web_->kill(SIGHUP);
  EXPECT_TRUE(web_->has_complained("type: chmod 600 '" + users() + "'; the users stay as they were"));
  EXPECT_EQ(status(carl), "200");
}

// Whether a stream of events comes to its end, and the next request on the connection is refused.
void expect_end(Connection& stream) {
  while (!stream.next_event().empty()) {
  }
  EXPECT_EQ(stream.ask("GET /api/v1/alarms HTTP/1.1\r\nHost: test\r\n\r\n").status, 401);
}

TEST_F(LoginTest, AUserWhoIsDeletedLosesSessionAndStream) {
  start_web("--users " + users());
  const Session anna = log_in("anna");
  const std::string stream = "GET /api/v1/changes HTTP/1.1\r\nHost: test\r\nAccept: text/event-stream\r\n";
  const std::string bobs = "Authorization: Basic Ym9iOmNvcnJlY3QgaG9yc2U=\r\n";  // bob:correct horse
  Connection of_anna(address());
  Connection of_bob(address());
  EXPECT_EQ(of_anna.ask(stream + "Cookie: " + anna.cookie + "\r\n\r\n").status, 200);
  EXPECT_EQ(of_bob.ask(stream + bobs + "\r\n").status, 200);
  EXPECT_NE(of_anna.next_event(), "");
  EXPECT_NE(of_bob.next_event(), "");
  ASSERT_EQ(shell_.run(POLAIGA_WEB " passwd --users " + users() + " --delete anna").status, 0);
  set_password("bob", "viewer", "another horse");
  EXPECT_EQ(get("/api/v1/alarms", "Cookie: " + anna.cookie + "\r\n").status, 200) << "not before the signal";
  web_->kill(SIGHUP);
  EXPECT_TRUE(web_->has_complained("the users were read anew; there are 1"));
  EXPECT_EQ(get("/api/v1/alarms", "Cookie: " + anna.cookie + "\r\n").status, 401);
  expect_end(of_anna);
  expect_end(of_bob);
}

TEST_F(LoginTest, AFileThatOthersMayReadIsRefused) {
  ASSERT_EQ(::chmod(users().c_str(), 0604), 0);
  const Ended ended = shell_.run(POLAIGA_WEB " --ledger " + ledger() + " --listen 127.0.0.1:0 --users " + users());
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.err, "polaiga: the users file '" + users() +
                           "' may be read or changed by others than its owner; type: chmod 600 '" + users() + "'\n");
}

TEST_F(LoginTest, AFileOfRootIsGivenToTheUserOfTheServer) {
  ASSERT_EQ(::getuid(), 0U) << "this test acts as another user; run it as root";
  ASSERT_EQ(::chmod(web_dir_.path().c_str(), 0755), 0);
  const Ended ended = shell_.run("setpriv --reuid=65534 --regid=65534 --clear-groups " POLAIGA_WEB " --ledger " +
                                 ledger() + " --listen 127.0.0.1:0 --users " + users());
  EXPECT_EQ(ended.status, 2);
  const std::string told = "polaiga: cannot read the users file '" + users() +
                           "': Permission denied; give it to the user of this process, type: chown 65534 '" + users() +
                           "'\n";
  EXPECT_TRUE(ended.err.ends_with(told)) << ended.err;
}

TEST_F(LoginTest, WithoutUsersItListensAtThisMachineAlone) {
  const std::string web = POLAIGA_WEB " --ledger " + ledger();
  EXPECT_EQ(shell_.run(web + " --listen 0.0.0.0:0").status, 2);
  EXPECT_EQ(shell_.run(web + " --listen '[::]:0'").status, 2);
  EXPECT_EQ(shell_.run(web + " --listen 0.0.0.0:0 --users " + users()).err,
            "polaiga: Without TLS the server listens at this machine alone; give --tls-cert and --tls-key\n");
  EXPECT_EQ(shell_.run(web + " --listen 127.0.0.1:0 --proxy-user root --proxy-user-header X-User").status, 2);
  EXPECT_EQ(shell_.run(web + " --listen 127.0.0.1:0 --operators-group 'none such'").err,
            "polaiga: there is no group 'none such' in /etc/group\n");
  EXPECT_EQ(shell_.run(web + " --listen 127.0.0.1:0 --proxy-user 'none such'").err,
            "polaiga: --proxy-user: there is no user 'none such'\n");
}

// A server at a Unix socket besides, since support/web.h starts one at TCP.
class UnixLoginTest : public LoginTest {
 protected:
  void start_unix(const std::string& more) {
    unix_ = std::make_unique<Child>(POLAIGA_WEB " --ledger '" + ledger() + "' --control '" + control() +
                                        "' --listen unix:" + web_socket() + " " + more,
                                    web_dir_);
    ASSERT_TRUE(unix_->has_complained("ready: unix:")) << web_dir_.read("err");
    ::chmod(web_socket().c_str(), 0666);
    ::chmod(web_dir_.path().c_str(), 0755);
  }
  std::string web_socket() const { return web_dir_.file("web.sock"); }
  std::string at_socket(const std::string& more = "") const {
    return "--unix-socket " + web_socket() + " " + more + " http://server/api/v1/alarms";
  }
  // The same as a user of this machine who is not root.
  std::string status_as_other(const std::string& arguments) const {
    return shell_
        .run("setpriv --reuid=65534 --regid=65534 --clear-groups curl -sS -w ' %{http_code}' -o /dev/null " + arguments)
        .out;
  }

  std::unique_ptr<Child> unix_;
};

TEST_F(UnixLoginTest, ThePeerOfAUnixSocketNeedsNoPassword) {
  ASSERT_EQ(::getuid(), 0U) << "this test acts as another user; run it as root";
  start_unix("--users " + users());
  EXPECT_EQ(status(at_socket()), "200");
  EXPECT_EQ(status_as_other(at_socket()), " 401");
  EXPECT_EQ(status_as_other(at_socket("-u 'bob:correct horse'")), " 200");
}

TEST_F(UnixLoginTest, MembersOfAGroupNeedNoPassword) {
  ASSERT_EQ(::getuid(), 0U) << "this test acts as another user; run it as root";
  start_unix("--users " + users() + " --viewers-group nogroup");  // of the user 65534
  EXPECT_EQ(status_as_other(at_socket()), " 200");
}

TEST_F(UnixLoginTest, EveryActionHasItsPerson) {
  ASSERT_EQ(::getuid(), 0U) << "this test acts as another user; run it as root";
  feed(R"({"entity":"fan","sensor":"FAN1_TACH1","offset":3,"state":1})"
       "\n");
  set_password("carl", "operator", "correct horse");
  set_password("dora", "operator", "correct horse");
  start_web("--users " + users());
  start_unix("--users " + users() + " --proxy-user nobody --proxy-user-header X-Remote-User");
  const std::string actions = url("/api/v1/actions");
  const Session anna = log_in("anna");
  EXPECT_EQ(comment("-b '" + anna.cookie + "' -H 'X-CSRF-Token: " + anna.csrf + "' " + actions), "200");
  EXPECT_EQ(comment("-b '" + anna.cookie + "' " + actions), "403") << "the token is missing";
  EXPECT_EQ(comment("-u 'carl:correct horse' " + actions), "200");
  EXPECT_EQ(comment("-u 'bob:correct horse' " + actions), "403") << "a viewer";
  EXPECT_EQ(comment(actions), "401");
  const std::string opened = shell_
                                 .run(
                                     "curl -sS -i -H 'Content-Type: application/json' -d "
                                     "'{\"UserName\":\"dora\",\"Password\":\"correct horse\"}' " +
                                     url("/redfish/v1/SessionService/Sessions"))
                                 .out;
  const std::size_t token = opened.find("X-Auth-Token: ");
  ASSERT_NE(token, std::string::npos) << opened;
  EXPECT_EQ(comment("-H '" + opened.substr(token, opened.find("\r\n", token) - token) + "' " + actions), "200");
  const std::string at_unix = "--unix-socket " + web_socket() + " http://server/api/v1/actions";
  EXPECT_EQ(comment(at_unix), "200");
  const std::string from_proxy = "-H 'X-Remote-User: anna' -H 'Content-Type: application/json' -d ";
  EXPECT_EQ(status_as_other(from_proxy + R"('{"do":"comment","alarms":"1","comment":"x"}' )" + at_unix), " 200");
  EXPECT_EQ(
      status_as_other(from_proxy + R"('{"do":"comment","alarms":"1","comment":"x","on_behalf_of":"bob"}' )" + at_unix),
      " 400")
      << "nobody speaks for another one";
  EXPECT_EQ(commenters(), (std::vector<std::string>{"anna", "carl", "dora", "root", "anna"}));
}

TEST_F(UnixLoginTest, TheHeaderOfTheProxyIsBelieved) {
  ASSERT_EQ(::getuid(), 0U) << "this test acts as another user; run it as root";
  start_unix("--users " + users() + " --proxy-user nobody --proxy-user-header X-Remote-User");
  EXPECT_EQ(status_as_other(at_socket("-H 'X-Remote-User: bob'")), " 200");
  EXPECT_EQ(status_as_other(at_socket("-H 'X-Remote-User: stranger'")), " 403");
  EXPECT_EQ(status_as_other(at_socket()), " 401");
}

}  // namespace login_test
}  // namespace polaiga::web::test
