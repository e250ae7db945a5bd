// /metrics beside an engine.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "metrics/metrics.h"
#include "support/web.h"

namespace polaiga::web::test {
namespace metrics_test {

using nlohmann::json;
using Samples = std::map<std::string, double>;  // by the series, with its labels

// A fan's speed is lower critical, and lower non recoverable.
std::string slower(int fan) {
  return R"({"entity":"fan","sensor":"FAN1_TACH1","instance":)" + std::to_string(fan) + ",\"offset\":4,\"state\":5}\n";
}
std::string slowest(int fan) {
  return R"({"entity":"fan","sensor":"FAN1_TACH1","instance":)" + std::to_string(fan) + ",\"offset\":5,\"state\":1}\n";
}

std::string alarm_of(int fan, const std::string& rest) {
  return "polaiga_alarm_active{dn=\"sys/rack-unit-1/fan-module-1-" + std::to_string(fan) + "/fan-1\"," + rest + "}";
}

Samples samples_of(const std::string& text) {
  Samples samples;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('#')) continue;
    const std::size_t blank = line.rfind(' ');
    EXPECT_TRUE(samples.emplace(line.substr(0, blank), std::stod(line.substr(blank + 1))).second) << line;
  }
  return samples;
}

double value(const Samples& samples, const std::string& series) {
  const auto found = samples.find(series);
  if (found == samples.end()) ADD_FAILURE() << "there is no " << series;
  return found == samples.end() ? -1 : found->second;
}

std::string file_text(const std::string& path) {
  std::ifstream file(POLAIGA_SOURCE_DIR "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class MetricsTest : public WebTest {
 protected:
  void act(const std::string& request) const {
    Client client(control());
    const std::string said = answer(client, request);
    ASSERT_EQ(said.find("error"), std::string::npos) << said;
  }

  // What is told once this series has the value.
  Samples when(const std::string& series, double wanted) const {
    const Answer answer = get_until("/metrics", [&](const Answer& got) {
      const Samples samples = samples_of(got.body);
      const auto found = samples.find(series);
      return found != samples.end() && found->second == wanted;
    });
    const Samples samples = samples_of(answer.body);
    EXPECT_EQ(value(samples, series), wanted);
    return samples;
  }

  // What `promtool check metrics` has against the text.
  std::string complaints(const std::string& text) const {
    const auto checked = shell_.run("promtool check metrics 2>&1", text);
    return checked.status == 0 ? checked.out : "status " + std::to_string(checked.status) + ": " + checked.out;
  }

  Shell shell_;
};

TEST_F(MetricsTest, AKnownSequenceIsTold) {
  start_engine();
  start_web();
  feed(engine::test::slow(1) + engine::test::slow(2) + engine::test::slow(2) + slower(1) + engine::test::slow(3) +
       engine::test::well(3) + engine::test::slow(4));
  feed(engine::test::slow(5, "once"));
  {
    Client client(socket());
    client.send(engine::test::slow(5, "once") + "[]\n");
    client.answers(2);
  }
  act(R"({"do":"acknowledge","alarms":"1"})");
  act(R"({"do":"shelve","alarms":"2","comment":"noise","for":7200})");
  act(R"({"do":"maintain","dn":"sys/rack-unit-1/fan-module-1-4","comment":"swap","for":7200})");
  act(R"({"do":"cursor","publisher":"snmp","through":4,"connected":true,"told":4,"lost":3,"cut":2,)"
      R"("last_success":"2027-01-15T08:00:00Z"})");
  act(R"({"do":"cursor","publisher":"mqtt","through":0,"connected":false})");
  act(R"({"do":"cursor","publisher":"plain","through":0})");
  when(alarm_of(4, R"(code="F0395",severity="minor",state="out_of_service")"), 1);
  const Samples now = when(R"(polaiga_output_through_change{publisher="snmp"})", 4);
  const std::pair<std::string, double> kRows[] = {
      {alarm_of(1, R"(code="F0396",severity="major",state="acknowledged")"), 1},
      {alarm_of(2, R"(code="F0395",severity="minor",state="shelved")"), 1},
      {alarm_of(5, R"(code="F0395",severity="minor",state="none")"), 1},
      {R"(polaiga_alarms{severity="critical",silenced="false"})", 0},
      {R"(polaiga_alarms{severity="major",silenced="false"})", 1},
      {R"(polaiga_alarms{severity="major",silenced="true"})", 0},
      {R"(polaiga_alarms{severity="minor",silenced="false"})", 1},
      {R"(polaiga_alarms{severity="minor",silenced="true"})", 2},
      {"polaiga_alarms_missed", 1},
      {"polaiga_maintenance_objects", 1},
      {"polaiga_faults_active", 4},
      {"polaiga_reports", 4},
      {"polaiga_reports_limit", 20'000},
      {"polaiga_reports_not_tracked_total", 0},
      {"polaiga_faults_chattering", 0},
      {"polaiga_bad_lines_total", 1},
      {R"(polaiga_inputs_total{kind="event"})", 8},
      {R"(polaiga_inputs_total{kind="acknowledge"})", 1},
      {R"(polaiga_inputs_total{kind="shelve"})", 1},
      {R"(polaiga_inputs_total{kind="maintain"})", 1},
      {R"(polaiga_inputs_total{kind="close"})", 0},
      {"polaiga_inputs_duplicate_total", 1},
      {R"(polaiga_changes_total{kind="raised"})", 6},
      {R"(polaiga_changes_total{kind="refreshed"})", 1},
      {R"(polaiga_changes_total{kind="superseded"})", 1},
      {R"(polaiga_changes_total{kind="cleared"})", 1},
      {R"(polaiga_changes_total{kind="acknowledged"})", 1},
      {R"(polaiga_changes_total{kind="shelved"})", 1},
      {R"(polaiga_changes_total{kind="out_of_service"})", 2},
      {R"(polaiga_output_behind_changes{publisher="snmp"})", 9},
      {R"(polaiga_output_connected{publisher="snmp"})", 1},
      {R"(polaiga_output_told_changes_total{publisher="snmp"})", 4},
      {R"(polaiga_output_lost_changes_total{publisher="snmp"})", 3},
      {R"(polaiga_output_cut_messages_total{publisher="snmp"})", 2},
      {R"(polaiga_output_last_success_timestamp_seconds{publisher="snmp"})", 1'800'000'000},
      {R"(polaiga_output_connected{publisher="mqtt"})", 0},
      {"polaiga_engine_up", 1},
      {"polaiga_engine_ledger_usable", 1},
      {"polaiga_ledger_readable", 1},
      {"polaiga_metrics_series_cut", 0},
      {"polaiga_web_streams", 0},
  };
  for (const auto& [series, wanted] : kRows) EXPECT_EQ(value(now, series), wanted) << series;
  EXPECT_FALSE(now.contains(R"(polaiga_output_connected{publisher="plain"})")) << "it does not say";
  EXPECT_FALSE(now.contains(R"(polaiga_output_last_success_timestamp_seconds{publisher="mqtt"})"));
  EXPECT_EQ(std::ranges::count_if(now, [](const auto& one) { return one.first.starts_with("polaiga_alarm_active{"); }),
            4);
  EXPECT_GE(value(now, "polaiga_web_connections"), 1);
  EXPECT_GT(value(now, R"(polaiga_ledger_size_bytes{part="log"})"), 0);
  // The actions are in a batch each, the events in one to ten. The disk is waited for at least once for each.
  const double batches = value(now, "polaiga_batch_duration_seconds_count");
  EXPECT_GE(batches, 4);
  EXPECT_LE(batches, 20);
  EXPECT_EQ(value(now, R"(polaiga_batch_duration_seconds_bucket{le="+Inf"})"), batches);
  EXPECT_GE(value(now, "polaiga_sync_duration_seconds_count"), batches);
  EXPECT_GT(value(now, "polaiga_batch_duration_seconds_sum"), 0);
  EXPECT_GT(value(now, "polaiga_sync_duration_seconds_sum"), 0);
}

// After its start the engine knows of an output that does not run any more only the cursor.
TEST_F(MetricsTest, AnOutputThatIsNotHeardIsNotConnected) {
  start_engine();
  act(R"({"do":"cursor","publisher":"snmp","through":0,"connected":true})");
  stop_engine(SIGTERM);
  start_engine();
  start_web();
  when(R"(polaiga_output_connected{publisher="snmp"})", 0);
}

TEST_F(MetricsTest, TheBuildsAreTold) {
  start_engine();
  start_web();
  const json engine = status();
  const Samples now = when("polaiga_engine_up", 1);
  EXPECT_EQ(value(now, "polaiga_build_info{version=\"" + engine.at("library_version").get<std::string>() + "\"}"), 1);
  EXPECT_EQ(value(now, "polaiga_engine_build_info{version=\"" + engine.at("library_version").get<std::string>() +
                           "\",build_id=\"" + engine.at("build_id").get<std::string>() + "\"}"),
            1);
}

TEST_F(MetricsTest, ResponsesAreCounted) {
  start_engine();
  start_web();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/metrics").status, 200);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(get("/metrics/more").status, 404);
  const Samples now = samples_of(get("/metrics").body);
  EXPECT_EQ(value(now, R"(polaiga_web_responses_total{class="2xx"})"), 3);
  EXPECT_EQ(value(now, R"(polaiga_web_responses_total{class="4xx"})"), 2);
  EXPECT_EQ(value(now, R"(polaiga_web_responses_total{class="5xx"})"), 0);
}

TEST_F(MetricsTest, OnlyQuestionsAreTaken) {
  start_engine();
  start_web();
  const Answer whole = get("/metrics");
  EXPECT_EQ(whole.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(whole.header("cache-control"), "no-store");
  const Answer refused = Connection(address()).ask("POST /metrics HTTP/1.1\r\nHost: test\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.header("allow"), "GET, HEAD");
}

// There is one format, which every reader of metrics understands. It is sent whatever the reader prefers.
TEST_F(MetricsTest, TheFormatIsThatOfPrometheus) {
  start_engine();
  start_web();
  const char* const kAccepted[] = {
      "", "Accept: */*\r\n", "Accept: application/json\r\n",
      "Accept: application/openmetrics-text;version=1.0.0;q=0.8,text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\n"};
  for (const char* const accepted : kAccepted) {
    const Answer answer = get("/metrics", accepted);
    EXPECT_EQ(answer.status, 200) << accepted;
    EXPECT_EQ(answer.header("content-type"), "text/plain; version=0.0.4; charset=utf-8") << accepted;
    EXPECT_NE(answer.body.find("\npolaiga_web_streams 0\n"), std::string::npos) << accepted;
  }
}

TEST_F(MetricsTest, AHeadHasNoBody) {
  start_engine();
  start_web();
  when("polaiga_ledger_readable", 1);
  const std::string whole = get("/metrics").body;
  const auto head = shell_.run("curl -sS --head http://" + address() + "/metrics");
  EXPECT_TRUE(head.out.starts_with("HTTP/1.1 200 OK\r\n")) << head.out << head.err;
  EXPECT_NE(head.out.find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"), std::string::npos)
      << head.out;
  const std::string name = "\r\nContent-Length: ";
  const std::size_t length = head.out.find(name);
  ASSERT_NE(length, std::string::npos) << head.out;
  // Numbers in the text grow meanwhile, so it is nearly as long.
  EXPECT_NEAR(std::stod(head.out.substr(length + name.size())), static_cast<double>(whole.size()), 100);
  EXPECT_TRUE(head.out.ends_with("\r\n\r\n")) << head.out;
}

// Whatever happens, there are no more series than docs/web.md tells.
TEST_F(MetricsTest, AllSeriesTogetherAreLimited) {
  constexpr std::size_t kOthers = 110;
  constexpr int kOutputs = 32;
  start_engine();
  start_web("--metrics-max-series 5");
  constexpr int kOfEach = 8;
  const auto output = [](int number) {
    return R"({"do":"cursor","publisher":"output-)" + std::to_string(number) +
           R"(","through":0,"connected":true,"told":0,"lost":0,"cut":0,"last_success":"2027-01-15T08:00:00Z"})";
  };
  for (int i = 1; i <= kOutputs; ++i) act(output(i));
  Client client(control());
  EXPECT_NE(answer(client, output(kOutputs + 1)).find("error"), std::string::npos);
  std::string events;
  for (int fan = 1; fan <= 20; ++fan) events += engine::test::slow(fan);
  feed(events);
  when("polaiga_metrics_series_cut", 15);
  const Samples now = when("polaiga_output_behind_changes{publisher=\"output-" + std::to_string(kOutputs) + "\"}", 20);
  EXPECT_LE(now.size(), kOthers + kOfEach * kOutputs + 5);
  EXPECT_GT(now.size(), std::size_t{kOfEach * kOutputs + 5});
}

TEST_F(MetricsTest, PromtoolHasNothingAgainstIt) {
  ASSERT_EQ(shell_.run("promtool --version").status, 0) << "promtool is of the Debian package prometheus";
  start_web();  // without an engine and a ledger
  EXPECT_EQ(complaints(get("/metrics").body), "");
  start_engine();
  act(R"({"do":"cursor","publisher":"snmp","through":0})");
  feed_day();
  when("polaiga_ledger_readable", 1);
  const Answer answer = get_until("/metrics", [](const Answer& got) {
    return got.body.find("polaiga_alarm_active{") != std::string::npos &&
           got.body.find("polaiga_output_behind_changes{") != std::string::npos;
  });
  EXPECT_EQ(complaints(answer.body), "");
  EXPECT_NE(complaints("# TYPE polaiga_bad counter\npolaiga_bad 1\n"), "") << "promtool finds nothing at all";
}

// What the host's tables say stands in DNs.
TEST_F(MetricsTest, HostileNamesAreLabelsAndNothingElse) {
  std::filesystem::copy(POLAIGA_SOURCE_DIR "/engine/tables", dir_.file("tables"));
  dir_.write("tables/nm.tsv",
             "event_offset\tentity_id\tinstance\tsubtype\tcode\tcause_id\tfault_name\tcause\tdn\trn\tdescr\n"
             "200\t46\t1\t0\t1300\t344\tfltB\tpower\tsys/\"} 1\\n#\xC3\xA4<b>\tb\tPower: Check\n");
  engine_ = std::make_unique<Child>(with_control("--tables '" + dir_.file("tables") + "'"), dir_);
  { const Client client(control()); }
  start_web();
  feed(R"({"entity":"nm","sensor":"N\"} 1\n\\x","offset":200,"state":1})"
       "\n");
  const std::string series =
      "polaiga_alarm_active{dn=\"sys/\\\"} 1\\\\n#\xC3\xA4<b>\",code=\"F1300\",severity=\"minor\",state=\"none\"}";
  when(series, 1);
  EXPECT_EQ(complaints(get("/metrics").body), "");
}

TEST_F(MetricsTest, TheNumberOfSeriesIsLimited) {
  start_engine();
  start_web("--metrics-max-series 2");
  feed(engine::test::slow(1) + engine::test::slow(2) + slower(3) + slowest(4) + engine::test::slow(5));
  const Samples now = when("polaiga_metrics_series_cut", 3);
  EXPECT_EQ(std::ranges::count_if(now, [](const auto& one) { return one.first.starts_with("polaiga_alarm_active{"); }),
            2);
  EXPECT_EQ(value(now, alarm_of(4, R"(code="F0397",severity="critical",state="none")")), 1);
  EXPECT_EQ(value(now, alarm_of(3, R"(code="F0396",severity="major",state="none")")), 1);
  EXPECT_EQ(value(now, R"(polaiga_alarms{severity="minor",silenced="false"})"), 3);
}

TEST_F(MetricsTest, ALimitThatIsNoneIsRefused) {
  for (const char* const limit : {"-1", "1000001", "many", "1.5"}) {
    const auto refused =
        shell_.run(std::string(POLAIGA_WEB " --ledger x --listen unix:x --metrics-max-series=") + limit);
    EXPECT_EQ(refused.status, 2) << limit;
    EXPECT_NE(refused.err.find("--metrics-max-series"), std::string::npos) << refused.err;
  }
}

TEST_F(MetricsTest, AnEngineThatIsGoneIsTold) {
  start_engine();
  start_web();
  feed(engine::test::slow(1));
  const std::string alarm = alarm_of(1, R"(code="F0395",severity="minor",state="none")");
  when(alarm, 1);
  stop_engine(SIGKILL);
  const Samples now = when("polaiga_engine_up", 0);
  EXPECT_EQ(value(now, alarm), 1);
  EXPECT_EQ(value(now, "polaiga_ledger_readable"), 1);
  EXPECT_FALSE(now.contains("polaiga_faults_active"));
  start_engine();
  EXPECT_EQ(value(when("polaiga_engine_up", 1), R"(polaiga_inputs_total{kind="event"})"), 0);
}

TEST_F(MetricsTest, ALedgerThatIsNotThereIsTold) {
  start_web();
  const Samples before = samples_of(get("/metrics").body);
  EXPECT_EQ(value(before, "polaiga_ledger_readable"), 0);
  EXPECT_FALSE(before.contains("polaiga_alarms_missed"));
  start_engine();
  when("polaiga_ledger_readable", 1);
}

// The part by itself, for whoever has not logged in.
TEST_F(MetricsTest, NobodyMaySeeItWhoMayNotLook) {
  LiveLedger live(ledger(), [](const std::string& /*text*/) {});
  Readers readers(ledger());
  EngineLink engine(control());
  OpenGate gate;
  Site site{live, readers, engine, gate, "polaiga", ledger()};
  Metrics metrics(site, 10);
  Request request;
  request.target = parse_target("/metrics");
  EXPECT_EQ(metrics.answer(request, {.name = "", .role = Role::kNobody}).status, 401);
  EXPECT_EQ(metrics.answer(request, {.name = "", .role = Role::kViewer}).status, 200);
}

// Prometheus sends the name and the password with each request.
TEST_F(MetricsTest, AViewerMayLookWhenThereAreUsers) {
  const std::string users = web_dir_.file("users");
  const auto added = shell_.run(POLAIGA_WEB " passwd --users '" + users + "' --role viewer bob", "correct horse");
  ASSERT_EQ(added.status, 0) << added.err;
  start_engine();
  start_web("--users '" + users + "'");
  EXPECT_EQ(get("/metrics").status, 401);
  const Answer told = get("/metrics", "Authorization: Basic Ym9iOmNvcnJlY3QgaG9yc2U=\r\n");  // bob:correct horse
  EXPECT_EQ(told.status, 200);
  EXPECT_NE(told.body.find("polaiga_engine_up"), std::string::npos);
}

// The metrics of the text, by the names that questions use.
std::set<std::string> exported(const std::string& text) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string hash;
    std::string what;
    std::string name;
    std::string type;
    words >> hash >> what >> name >> type;
    if (hash != "#" || what != "TYPE") continue;
    if (type == "histogram") {
      for (const char* const suffix : {"_bucket", "_sum", "_count"}) names.insert(name + suffix);
    } else {
      names.insert(name);
    }
  }
  return names;
}

std::set<std::string> named(const std::string& text) {
  static const std::regex kName("polaiga_[a-z_]+");
  return {std::sregex_token_iterator(text.begin(), text.end(), kName), std::sregex_token_iterator()};
}

TEST_F(MetricsTest, RulesAndDashboardNameWhatIsTold) {
  start_engine();
  start_web();
  when("polaiga_ledger_readable", 1);
  when("polaiga_engine_up", 1);
  const std::set<std::string> told = exported(get("/metrics").body);
  std::set<std::string> asked = named(file_text("packaging/prometheus/polaiga.rules.yml"));
  EXPECT_GE(asked.size(), 18U);
  const json dashboard = json::parse(file_text("packaging/prometheus/polaiga-dashboard.json"));
  std::set<std::string> shown;
  for (const json& panel : dashboard.at("panels")) {
    for (const json& target : panel.at("targets")) shown.merge(named(target.at("expr")));
  }
  EXPECT_GE(shown.size(), 10U);
  asked.merge(shown);
  for (const json& variable : dashboard.at("templating").at("list"))
    asked.merge(named(variable.value("definition", "")));
  for (const std::string& name : asked) EXPECT_TRUE(told.contains(name)) << name;
}

// Panels with what such a file must say of each, none in the place of another.
TEST(DashboardTest, IsWhole) {
  const json dashboard = json::parse(file_text("packaging/prometheus/polaiga-dashboard.json"));
  EXPECT_FALSE(dashboard.at("title").get<std::string>().empty());
  EXPECT_FALSE(dashboard.at("uid").get<std::string>().empty());
  EXPECT_GE(dashboard.at("schemaVersion"), 36);
  std::set<int> ids;
  std::set<std::pair<int, int>> taken;
  for (const json& panel : dashboard.at("panels")) {
    const std::string title = panel.at("title");
    EXPECT_TRUE(ids.insert(panel.at("id").get<int>()).second) << title;
    EXPECT_TRUE(std::set<std::string>({"stat", "table", "timeseries"}).contains(panel.at("type"))) << title;
    EXPECT_EQ(panel.at("datasource"), json::parse(R"({"type":"prometheus","uid":"${datasource}"})")) << title;
    const json& place = panel.at("gridPos");
    EXPECT_LE(place.at("x").get<int>() + place.at("w").get<int>(), 24) << title;
    for (int x = 0; x < place.at("w"); ++x) {
      for (int y = 0; y < place.at("h"); ++y) {
        EXPECT_TRUE(taken.emplace(place.at("x").get<int>() + x, place.at("y").get<int>() + y).second) << title;
      }
    }
    std::set<std::string> references;
    for (const json& target : panel.at("targets")) {
      EXPECT_TRUE(references.insert(target.at("refId").get<std::string>()).second) << title;
    }
    EXPECT_FALSE(references.empty()) << title;
  }
  EXPECT_EQ(ids.size(), 14U);
}

TEST_F(MetricsTest, TenThousandAlarmsAreTold) {
  start_engine();
  start_web();
  std::string events;
  for (int fan = 1; fan <= 10'000; ++fan) events += fan % 100 == 0 ? slowest(fan) : engine::test::slow(fan);
  feed(events);
  const Samples now = when(R"(polaiga_alarms{severity="minor",silenced="false"})", 9'900);
  EXPECT_EQ(value(now, R"(polaiga_alarms{severity="critical",silenced="false"})"), 100);
  EXPECT_EQ(std::ranges::count_if(now, [](const auto& one) { return one.first.starts_with("polaiga_alarm_active{"); }),
            10'000);
  std::chrono::steady_clock::duration least = std::chrono::hours(1);
  std::size_t bytes = 0;
  for (int i = 0; i < 5; ++i) {
    const auto begun = std::chrono::steady_clock::now();
    bytes = get("/metrics").body.size();
    least = std::min(least, std::chrono::steady_clock::now() - begun);
  }
  EXPECT_GT(bytes, 1'000'000U);
  std::cout << "10,000 active alarms: " << bytes << " bytes in "
            << std::chrono::duration_cast<std::chrono::microseconds>(least).count() << " us\n";
}

// A real Prometheus scrapes the server, evaluates the rules and answers the dashboard's questions.
TEST_F(MetricsTest, PrometheusScrapesItAndTheRulesFire) {
  start_engine();
  start_web();
  feed(slowest(1) + slowest(2) + slower(3));
  act(R"({"do":"acknowledge","alarms":"2"})");
  when(alarm_of(2, R"(code="F0397",severity="critical",state="acknowledged")"), 1);
  const auto asked =
      shell_.run("python3 -B '" POLAIGA_SOURCE_DIR "/tests/outputs/web/metrics/ask_prometheus.py' " + address() + " '" +
                 shell_.dir().path().string() + "' '" POLAIGA_SOURCE_DIR "/packaging/prometheus' PolaigaCriticalAlarm");
  ASSERT_EQ(asked.status, 0) << asked.err;
  const json found = json::parse(asked.out);
  EXPECT_EQ(found.at("firing"), json::parse(R"([{"alertname":"PolaigaCriticalAlarm","code":"F0397",)"
                                            R"("dn":"sys/rack-unit-1/fan-module-1-1/fan-1","instance":")" +
                                            address() + R"(","job":"polaiga","severity":"critical"}])"));
  EXPECT_EQ(found.at("pending"), json::parse(R"(["PolaigaMajorAlarm"])"));
  EXPECT_EQ(found.at("rules"), 22);
  EXPECT_EQ(found.at("questions"), 18);
}

}  // namespace metrics_test
}  // namespace polaiga::web::test
