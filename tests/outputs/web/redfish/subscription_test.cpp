#include "redfish/subscription.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "redfish/errors.h"
#include "redfish/request_body.h"

namespace polaiga::web {
namespace subscription_test {

using nlohmann::json;

// The message with which the body is refused; "" when it is taken.
std::string refusal_of(const std::string& body) {
  try {
    parse_subscription(body);
    return "";
  } catch (const Refusal& refusal) {
    return std::string(refusal_message(refusal.reason).id).substr(std::string("Base.1.18.").size());
  }
}

TEST(SubscriptionTest, AWholeOneIsRead) {
  const Subscription read = parse_subscription(R"({
    "Destination": "https://collector.example:8443/events?of=rack",
    "Protocol": "Redfish",
    "Context": "rack 7",
    "HttpHeaders": [{"Authorization": "Bearer abc", "X-Site": "a"}, {"X-Empty": ""}],
    "RegistryPrefixes": ["Polaiga"],
    "MessageIds": ["Polaiga.1.0.F0395", "Polaiga.F0396"],
    "Severities": ["Critical", "OK"],
    "EventTypes": ["Alert", "StatusChange"],
    "EventFormatType": "Event",
    "SubscriptionType": "RedfishEvent",
    "DeliveryRetryPolicy": "SuspendRetries",
    "VerifyCertificate": false})");
  EXPECT_EQ(read.destination, "https://collector.example:8443/events?of=rack");
  EXPECT_EQ(read.context, "rack 7");
  EXPECT_EQ(read.headers, (std::vector<std::pair<std::string, std::string>>{
                              {"Authorization", "Bearer abc"}, {"X-Site", "a"}, {"X-Empty", ""}}));
  EXPECT_EQ(read.policy, RetryPolicy::kSuspendRetries);
  EXPECT_FALSE(read.verifies_certificate);
  EXPECT_EQ(stored_form(read_stored(stored_form(read))), stored_form(read));
}

TEST(SubscriptionTest, ALeastOneIsRead) {
  const Subscription read =
      parse_subscription(R"({"Destination":"http://collector.example/","Protocol":"Redfish","Context":null})");
  EXPECT_EQ(read.policy, RetryPolicy::kRetryForeverWithBackoff);
  EXPECT_TRUE(read.verifies_certificate);
  EXPECT_TRUE(read.headers.empty());
}

TEST(SubscriptionTest, WhatIsNotRightIsRefused) {
  const auto with = [](const std::string& more) {
    return R"({"Destination":"http://a.example/","Protocol":"Redfish",)" + more + "}";
  };
  const std::pair<std::string, const char*> kRows[] = {
      {"", "MalformedJSON"},
      {"[]", "MalformedJSON"},
      {"{", "MalformedJSON"},
      {std::string(kMostBodyBytes + 1, ' '), "MalformedJSON"},
      {with(R"("Oem":[[[[[[1]]]]]])"), "MalformedJSON"},
      {R"({"Protocol":"Redfish"})", "PropertyMissing"},
      {R"({"Destination":"http://a.example/"})", "PropertyMissing"},
      {R"({"Destination":"http://a.example/","Destination":"http://b.example/","Protocol":"Redfish"})",
       "PropertyDuplicate"},
      {R"({"Destination":7,"Protocol":"Redfish"})", "PropertyValueTypeError"},
      {R"({"Destination":"ftp://a.example/","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"http://","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"http://user:word@a.example/","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"http://a.example/#part","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"http://a.example/ b","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"file:///etc/passwd","Protocol":"Redfish"})", "PropertyValueFormatError"},
      {R"({"Destination":"http://a.example/","Protocol":"SNMPv3"})", "PropertyValueNotInList"},
      {with(R"("Color":"red")"), "PropertyUnknown"},
      {with(R"("Context":"a\nb")"), "PropertyValueFormatError"},
      {with(R"("Context":")" + std::string(Subscription::kMostText + 1, 'a') + '"'), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":{"A":"b"})"), "PropertyValueTypeError"},
      {with(R"("HttpHeaders":[{"A":1}])"), "PropertyValueTypeError"},
      {with(R"("HttpHeaders":[{"A":"b\r\nC: d"}])"), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":[{"A b":"c"}])"), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":[{"A\r\nB":"c"}])"), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":[{"HOST":"b.example"}])"), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":[{"Content-length":"1"}])"), "PropertyValueFormatError"},
      {with(R"("HttpHeaders":[{"OData-Version":"5.0"}])"), "PropertyValueFormatError"},
      {with(R"("RegistryPrefixes":["Other"])"), "PropertyValueNotInList"},
      {with(R"("Severities":"OK")"), "PropertyValueTypeError"},
      {with(R"("Severities":["Minor"])"), "PropertyValueNotInList"},
      {with(R"("EventTypes":["StatusChange"])"), "PropertyValueNotInList"},
      {with(R"("EventFormatType":"MetricReport")"), "PropertyValueNotInList"},
      {with(R"("SubscriptionType":"SSE")"), "PropertyValueNotInList"},
      {with(R"("DeliveryRetryPolicy":"Never")"), "PropertyValueNotInList"},
      {with(R"("VerifyCertificate":"no")"), "PropertyValueTypeError"},
  };
  for (const auto& [body, id] : kRows) EXPECT_EQ(refusal_of(body), id) << body.substr(0, 200);
}

TEST(SubscriptionTest, TheHostOfADestinationIsFound) {
  const std::pair<const char*, const char*> kRows[] = {
      {"http://collector.example/events", "collector.example"},
      {"https://10.1.2.3:8443/", "10.1.2.3"},
      {"http://[2001:db8::1]:8080/", "[2001:db8::1]"},
      // The same address in other ways of writing it.
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://2130706433/", "127.0.0.1"},
      {"http://0177.0.0.1/", "127.0.0.1"},
      {"http://%31%32%37.0.0.1/", "127.0.0.1"},
  };
  for (const auto& [destination, host] : kRows) EXPECT_EQ(destination_host(destination), host) << destination;
}

TEST(SubscriptionTest, ARefusalDoesNotTellSecrets) {
  try {
    parse_subscription(
        R"({"Destination":"http://a.example/","Protocol":"Redfish","HttpHeaders":[{"A":"hush"},{"Host":"hush"}]})");
    FAIL() << "it was taken";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal_response(refusal).body->find("hush"), std::string::npos);
  }
}

TEST(SubscriptionTest, EventsAreChosen) {
  const EventRecord event{.id = "l-1", .message_id = "Polaiga.1.0.F0395", .health = "Warning", .json = {}};
  const std::pair<const char*, bool> kRows[] = {
      {R"("Context":"")", true},
      {R"("Severities":["Warning"])", true},
      {R"("Severities":["Critical","OK"])", false},
      {R"("MessageIds":["Polaiga.1.0.F0395"])", true},
      {R"("MessageIds":["Polaiga.F0395"])", true},
      {R"("MessageIds":["Polaiga.1.0.F0396"])", false},
      {R"("RegistryPrefixes":["Polaiga"])", true},
      {R"("RegistryPrefixes":["Polaiga"],"Severities":["OK"])", false},
  };
  for (const auto& [more, is_wanted] : kRows) {
    const Subscription read =
        parse_subscription(R"({"Destination":"http://a.example/","Protocol":"Redfish",)" + std::string(more) + "}");
    EXPECT_EQ(read.wants(event), is_wanted) << more;
  }
}

}  // namespace subscription_test
}  // namespace polaiga::web
