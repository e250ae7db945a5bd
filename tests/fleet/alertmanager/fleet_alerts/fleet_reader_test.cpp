#include "fleet_alerts/fleet_reader.h"

#include <gtest/gtest.h>

#include "support/program.h"
#include "support/test_postgres.h"

namespace polaiga::alertmanager {
namespace fleet_reader_test {

// The next reading, once it is there.
std::optional<FleetReader::Reading> next(FleetReader& reader) {
  std::optional<FleetReader::Reading> reading;
  engine::test::comes_true([&] {
    reading = reader.take();
    return reading.has_value();
  });
  return reading;
}

TEST(FleetReader, ReadsAgainAndAgain) {
  const fleet::TestDatabase test;
  FleetReader reader(test.url("polaiga_viewer"), "", std::chrono::seconds(1));
  for (int i = 0; i < 2; ++i) {
    const auto reading = next(reader);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->problem, "");
    EXPECT_TRUE(reading->found.alerts.empty());
  }
}

TEST(FleetReader, ADatabaseWithoutTheSchemaIsTold) {
  const fleet::TestDatabase test(fleet::TestDatabase::Content::kNothing);
  FleetReader reader(test.url("polaiga_viewer"), "", std::chrono::seconds(1));
  const auto reading = next(reader);
  ASSERT_TRUE(reading);
  EXPECT_NE(reading->problem, "");
}

TEST(FleetReader, ADatabaseThatIsNotThereIsTold) {
  FleetReader reader("postgresql://nobody@127.0.0.1:1/fleet", "", std::chrono::seconds(1));
  const auto reading = next(reader);
  ASSERT_TRUE(reading);
  EXPECT_NE(reading->problem, "");
}

TEST(FleetReader, AUrlWithAPasswordIsRefused) {
  EXPECT_THROW(FleetReader("postgresql://anna:secret@127.0.0.1/fleet", "", std::chrono::seconds(1)),
               std::invalid_argument);
}

}  // namespace fleet_reader_test
}  // namespace polaiga::alertmanager
