#include "database/database.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <pqxx/transaction>
#include <thread>

#include "database/intake.h"
#include "support/sent.h"
#include "support/test_postgres.h"

namespace polaiga::fleet {
namespace database_test {

std::string what_of(const std::function<void()>& work) {
  try {
    work();
  } catch (const DatabaseAway& away) {
    return std::string("away: ") + away.what();
  } catch (const DatabaseRefuses& refuses) {
    return std::string("refuses: ") + refuses.what();
  } catch (const std::invalid_argument& wrong) {
    return std::string("wrong: ") + wrong.what();
  }
  return "nothing";
}

std::int64_t ask(Database& database, const std::string& question,
                 std::chrono::seconds within = Database::kAnswerWithin) {
  return database.use(
      [&question](pqxx::connection& connection) {
        pqxx::work transaction(connection);
        return transaction.exec1(question)[0].as<std::int64_t>();
      },
      within);
}

TEST(Database, Urls) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://host/name", "nothing"},
      {"postgresql://host1,host2/name?target_session_attrs=read-write&passfile=/etc/polaiga/pass", "nothing"},
      {"host=/run dbname=fleet", "nothing"},
      {"postgresql://anna:secret@host/name",
       "wrong: The database's URL has a password, which others could read; put it into a file and name that with "
       "passfile="},
      {"host=a password=secret",
       "wrong: The database's URL has a password, which others could read; put it into a file and name that with "
       "passfile="},
      {"postgresql://anna:secret@ho st/na%zz", "wrong: The database's URL is not one that libpq understands"},
      {"nonsense=1",
       "wrong: The database's URL is not one that libpq understands: invalid connection option \"nonsense\"\n"},
  };
  for (const auto& [url, want] : cases) {
    EXPECT_EQ(what_of([&url = url] { Database(url, "test"); }), want) << url;
  }
}

TEST(Database, ASessionIsPrepared) {
  const TestDatabase test;
  Database database(test.url(), "the-name");
  const std::string settings = database.use([](pqxx::connection& connection) {
    pqxx::work transaction(connection);
    const pqxx::row row = transaction.exec1(
        "select current_setting('search_path'), current_setting('application_name'), "
        "current_setting('statement_timeout'), current_setting('timezone'), current_setting('client_encoding')");
    std::string text;
    for (const pqxx::field& field : row) text += std::string(field.c_str()) + " ";
    return text;
  });
  EXPECT_EQ(settings, "polaiga the-name 0 UTC UTF8 ");
}

TEST(Database, NobodyAnswers) {
  Database database("host=/nonexistent dbname=fleet", "test");
  const std::string what = what_of([&database] { ask(database, "select 1"); });
  EXPECT_TRUE(what.starts_with("away: The database 'fleet' on '/nonexistent' is away: ")) << what;
  EXPECT_EQ(what.find('\n'), std::string::npos) << what;
}

TEST(Database, AConnectionThatIsEndedIsMadeAnew) {
  TestDatabase test;
  Database database(test.url(), "victim");
  EXPECT_EQ(ask(database, "select 7"), 7);
  test.sql("select pg_terminate_backend(pid) from pg_stat_activity where application_name = 'victim'");
  const std::string what = what_of([&database] { ask(database, "select 1"); });
  EXPECT_TRUE(what.starts_with("away: ")) << what;
  EXPECT_EQ(ask(database, "select 8"), 8);
}

TEST(Database, AConnectionThatIsEndedAmidATransaction) {
  TestDatabase test;
  Database database(test.url(), "victim");
  const std::string what = what_of([&] {
    database.use([&test](pqxx::connection& connection) {
      pqxx::work transaction(connection);
      transaction.exec("insert into site (name) values ('lost')");
      test.sql("select pg_terminate_backend(pid, 10000) from pg_stat_activity where application_name = 'victim'");
      transaction.commit();
    });
  });
  EXPECT_TRUE(what.starts_with("away: ")) << what;
  EXPECT_EQ(test.sql("select count(*) from site"), "0\n");
  EXPECT_EQ(ask(database, "select 8"), 8);
}

TEST(Database, TheIntakeGoesOnAfterItsConnectionWasEnded) {
  TestDatabase test;
  Database database(test.url("polaiga_collector"), "victim");
  Intake intake(database);
  EXPECT_EQ(sent::take(intake, sent::sender(), sent::raised(1)).changes, 1);
  test.sql("select pg_terminate_backend(pid, 10000) from pg_stat_activity where application_name = 'victim'");
  EXPECT_THROW(sent::take(intake, sent::sender(), sent::raised(2)), DatabaseAway);
  EXPECT_EQ(sent::take(intake, sent::sender(), sent::raised(2)).changes, 1);
  EXPECT_EQ(test.sql("select count(*) from change"), "2\n");
}

// A process of the server that is killed takes all others with it, and what was not written yet.
TEST(Database, WhatWasTakenOutlivesACrash) {
  TestDatabase test;
  Database database(test.url("polaiga_collector"), "test");
  Intake intake(database);
  for (ChangeNumber number = 1; number <= 20; ++number) {
    ASSERT_EQ(sent::take(intake, sent::sender(), sent::raised(number)).changes, 1);
  }
  const auto pid = static_cast<pid_t>(ask(database, "select pg_backend_pid()"));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::int64_t changes = -1;
  while (changes == -1 && std::chrono::steady_clock::now() < end) {
    try {
      changes = ask(database, "select count(*) from change");
    } catch (const DatabaseAway&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // it is starting again
    }
  }
  EXPECT_EQ(changes, 20);
  EXPECT_EQ(sent::take(intake, sent::sender(), sent::raised(21)).changes, 1);
}

TEST(Database, ACommitWaitsForTheDisk) {
  const TestDatabase test;
  for (const std::string setting : {"off", "local", "on", "remote_apply"}) {
    Database database(test.url() + " options='-c synchronous_commit=" + setting + "'", "test");
    const std::string is_safe = setting == "remote_apply" ? "remote_apply" : "on";
    EXPECT_EQ(ask(database, "select (current_setting('synchronous_commit') = '" + is_safe + "')::integer"), 1)
        << setting;
  }
}

TEST(Database, AServerThatIsStuckIsGivenUp) {
  TestDatabase test;
  Database database(test.url(), "stuck");
  const auto pid = static_cast<pid_t>(ask(database, "select pg_backend_pid()"));
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  const std::string what = what_of([&database] { ask(database, "select 1", std::chrono::seconds(1)); });
  EXPECT_TRUE(what.ends_with("did not answer in time: it is away, or what was asked of it takes too long")) << what;
  EXPECT_EQ(ask(database, "select 9"), 9);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
}

// A collector tells it from a server that is not there.
TEST(Database, AStatementThatTakesTooLong) {
  const TestDatabase test;
  Database database(test.url(), "test");
  EXPECT_THROW(ask(database, "select 1 from pg_sleep(60)", std::chrono::seconds(1)), DatabaseSlow);
  EXPECT_EQ(ask(database, "select 5"), 5);
}

TEST(Database, RightsThatAreMissingAreNamed) {
  TestDatabase test;
  test.sql("revoke insert on change from polaiga_collector");
  Database database(test.url("polaiga_collector"), "test");
  Intake intake(database);
  const std::string what = what_of([&intake] { sent::take(intake, sent::sender(), sent::raised(1)); });
  EXPECT_NE(
      what.find("refuses the role 'polaiga_collector': ERROR:  permission denied for table change (SQLSTATE 42501, "
                "in the statement that begins with 'insert into change "),
      std::string::npos)
      << what;
  EXPECT_NE(what.find("; give the role that right; `polaiga-collector migrate` gives"), std::string::npos) << what;
  EXPECT_EQ(test.sql("select count(*) from controller"), "0\n");
}

TEST(Database, ASchemaThatIsNotThere) {
  const TestDatabase test(TestDatabase::Content::kNothing);
  Database database(test.url(), "test");
  Intake intake(database);
  const std::string what = what_of([&intake] { sent::take(intake, sent::sender(), sent::raised(1)); });
  EXPECT_NE(what.find("run `polaiga-collector migrate`"), std::string::npos) << what;
}

TEST(Database, AStandbyIsAway) {
  const TestDatabase test;
  Database database(test.url() + " options='-c default_transaction_read_only=on'", "test");
  Intake intake(database);
  EXPECT_THROW(sent::take(intake, sent::sender(), sent::raised(1)), DatabaseAway);
}

TEST(Database, OtherExceptionsStayWhatTheyAre) {
  const TestDatabase test;
  Database database(test.url(), "test");
  EXPECT_THROW(database.use([](pqxx::connection&) { throw std::out_of_range("mine"); }), std::out_of_range);
  EXPECT_EQ(ask(database, "select 3"), 3);
}

}  // namespace database_test
}  // namespace polaiga::fleet
