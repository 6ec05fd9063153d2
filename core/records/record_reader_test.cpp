// The reading rules shared by every parameter record: object and array forms, unknown and
// repeated keys, defaults, the member types, and the failure texts.

#include <gtest/gtest.h>

#include <sstream>

#include "core/records/app_info.hpp"
#include "core/records/create_room_options.hpp"
#include "core/records/read_failure.hpp"
#include "core/records/reader_test_support.hpp"
#include "core/records/room_filter.hpp"
#include "core/records/scalar_readers.hpp"
#include "core/records/session_reader.hpp"
#include "core/records/store_config.hpp"
#include "core/records/uploaded_thumbnail.hpp"
#include "core/records/widget_reader.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_failures;
using testing::failure_of;
using testing::FailureCase;
using testing::json;
using testing::read_ok;

// A repeated key is not a failure. The second entry replaces the first, so location ends as "b"
// and "a" is lost.
TEST(RecordReader, RepeatedKeyKeepsItsLastValue) {
  const auto config = read_ok<decode_store_config>(R"({"location":"a","location":"b"})");
  EXPECT_EQ(config.location, "b");
}

// Keys match by exact spelling and case. "Location" differs in case, and
// "exclude_insecure_devices" is the C++ field name rather than the wire key
// "excludeInsecureDevices". Their values have the wrong types (5 for a string, "x" for a boolean),
// so the read succeeds only because the value of an unknown key is never checked.
TEST(RecordReader, KeysThatNameNoMemberAreSkipped) {
  const auto config = read_ok<decode_store_config>(
      R"({"Location":5,"exclude_insecure_devices":"x","location":"a","zzz":{"k":[1]}})");
  EXPECT_EQ(config, (StoreConfig{"a", std::nullopt, false}));
}

TEST(RecordReader, ArrayFormFillsMembersInDeclarationOrderAndDefaultsTheRest) {
  // Only the trailing defaulted members may be left out. With one element, the passphrase stays
  // empty and the flag stays false, as the struct initialises them.
  EXPECT_EQ(read_ok<decode_store_config>(R"(["loc"])"), (StoreConfig{"loc", std::nullopt, false}));
  EXPECT_EQ(read_ok<decode_store_config>(R"(["loc","pass",true])"),
            (StoreConfig{"loc", "pass", true}));
  // Every RoomFilter member is defaulted, so an empty array is a whole record. The same input
  // fails for StoreConfig below, because location is required.
  EXPECT_EQ(read_ok<decode_room_filter>("[]"), RoomFilter{});
}

// Covers which failure is reported when several could be, and the wording for each. An array that
// is too short names the struct and its full member count, while one that is too long has a text
// of its own. A value that is neither object nor array fails even for RoomFilter, although all of
// its members have defaults.
TEST(RecordReader, FailureTexts) {
  static constexpr FailureCase kCases[] = {
      // A value failure wins over members that are missing.
      {failure_of<decode_session>, R"({"homeserverUrl":5})",
       "invalid type: integer `5`, expected a string"},
      // The first missing required member in declaration order, not in key order.
      {failure_of<decode_session>, "{}", "missing field `homeserverUrl`"},
      {failure_of<decode_session>, R"({"accessToken":"t","homeserverUrl":"h"})",
       "missing field `userId`"},
      {failure_of<decode_store_config>, "[]",
       "invalid length 0, expected struct StoreConfig with 3 elements"},
      {failure_of<decode_store_config>, R"(["loc",null,false,1])",
       "invalid length 4, expected fewer elements in array"},
      // Elements are read before the length is judged.
      {failure_of<decode_store_config>, R"(["loc",null,1,1])",
       "invalid type: integer `1`, expected a boolean"},
      {failure_of<decode_store_config>, "null", "invalid type: null, expected struct StoreConfig"},
      {failure_of<decode_app_info>, "true",
       "invalid type: boolean `true`, expected struct AppInfo"},
      {failure_of<decode_app_info>, R"("x")",
       "invalid type: string \"x\", expected struct AppInfo"},
      {failure_of<decode_room_filter>, "1.5",
       "invalid type: floating point `1.5`, expected struct RoomFilter"},
  };
  expect_failures(kCases);
}

// Two wordings are kept apart: "invalid type" when the JSON value is not an integer at all, and
// "invalid value" when it is an integer outside the range. A float is refused even when it is
// whole, so 1.0 and 1e2 both fail. The lowest signed 64-bit integer still counts as an integer,
// but 2^64 does not.
TEST(RecordReader, UnsignedIntegersTakeOnlyIntegersInRange) {
  static constexpr FailureCase kCases[] = {
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",1.0,1,1])",
       "invalid type: floating point `1.0`, expected u32"},
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",1e2,1,1])",
       "invalid type: floating point `100.0`, expected u32"},
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",-1,1,1])",
       "invalid value: integer `-1`, expected u32"},
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",4294967296,1,1])",
       "invalid value: integer `4294967296`, expected u32"},
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t","1",1,1])",
       "invalid type: string \"1\", expected u32"},
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",1,1,-9223372036854775808])",
       "invalid value: integer `-9223372036854775808`, expected u64"},
      // Too large for any integer: the parser holds it as a float.
      {failure_of<decode_uploaded_thumbnail>, R"([null,"t",1,1,18446744073709551616])",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
  };
  expect_failures(kCases);
  // The largest values are accepted: 2^32 - 1 for a u32 and 2^64 - 1 for a u64. One more than
  // either fails in the table above.
  const auto thumbnail =
      read_ok<decode_uploaded_thumbnail>(R"([null,"t",4294967295,0,18446744073709551615])");
  EXPECT_EQ(thumbnail.width, 4294967295u);
  // The u suffix is needed because this number fits no signed 64-bit type.
  EXPECT_EQ(thumbnail.size, 18446744073709551615u);
}

// The last accepted value and the first refused one, read by the scalar reader directly with no
// record around it.
TEST(RecordReader, U16Bounds) {
  EXPECT_EQ(*read_u16(json("65535")), 65535);
  EXPECT_EQ(read_u16(json("65536")).error(), "invalid value: integer `65536`, expected u16");
}

// Unlike the unsigned readers, which refuse 1.0, this one crosses number kinds: the integer 5
// reads as 5.0. A string of digits is still not converted.
TEST(RecordReader, F64TakesAnyNumber) {
  EXPECT_EQ(*read_f64(json("5")), 5.0);
  EXPECT_EQ(*read_f64(json("-0.25")), -0.25);
  EXPECT_EQ(read_f64(json(R"("50")")).error(), "invalid type: string \"50\", expected f64");
}

// The description is the "found" half of a failure text. Floats are written without an exponent
// and with a fraction, so 1e21 is spelled out in full and ends in ".0". Strings are quoted and
// escaped, with control characters as hex in braces, while letters such as "ü" stay as they are.
// Arrays and objects give only their kind, never their contents.
TEST(RecordReader, DescriptionsOfValuesFound) {
  const struct {
    std::string_view input;
    std::string_view description;
  } kCases[] = {
      {"null", "null"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-12", "integer `-12`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1000.0", "floating point `1000.0`"},
      {"0.1", "floating point `0.1`"},
      {"-2.5e-3", "floating point `-0.0025`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {R"("grüße")", "string \"grüße\""},
      {"[1]", "sequence"},
      {R"({"a":1})", "map"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every wrong
  // description.
  for (const auto& c : kCases) {
    EXPECT_EQ(describe_value(json(c.input)), c.description);
  }
}

TEST(RecordReader, JsonValueMemberKeepsNullWhileJsonValueOrNullReadsItAsAbsent) {
  const auto widget =
      read_ok<decode_widget>(R"({"id":"w","kind":"custom","url":"https://w","data":null})");
  // The member is set and points at a JSON null, which is different from having no value.
  EXPECT_TRUE(widget.data->is_null());
  const auto options = read_ok<decode_create_room_options>(R"({"powerLevels":null})");
  EXPECT_FALSE(options.power_levels.has_value());
  const auto given = read_ok<decode_create_room_options>(R"({"powerLevels":{"ban":50}})");
  // ASSERT stops the test here, since the next line dereferences the optional.
  ASSERT_TRUE(given.power_levels.has_value());
  EXPECT_EQ((*given.power_levels)->at("ban"), 50);
}

// Records that carry secrets never show a string they were given in a failure text: a
// token or passphrase put in the wrong place must not end up in an error or a log.
TEST(RecordReader, FailuresOfRecordsWithSecretsWithholdStrings) {
  // Only the string's content is replaced. The kind found and the type expected stay in the text,
  // so the failure can still be traced. The rule also reaches members: "hunter2" stands where the
  // boolean belongs and is withheld there too.
  static constexpr FailureCase kCases[] = {
      {failure_of<decode_session>, R"("syt_secret_token")",
       "invalid type: string \"<redacted>\", expected struct Session"},
      {failure_of<decode_store_config>, R"(["loc",null,"hunter2"])",
       "invalid type: string \"<redacted>\", expected a boolean"},
      // Other records still show what they found.
      {failure_of<decode_app_info>, R"(["n",5,null,null,null])",
       "invalid type: integer `5`, expected a string"},
      {failure_of<decode_app_info>, R"("after")",
       "invalid type: string \"after\", expected struct AppInfo"},
  };
  expect_failures(kCases);
}

TEST(RecordReader, PrintingAStoreConfigHidesThePassphrase) {
  std::ostringstream out;
  out << StoreConfig{"acct", "hunter2", false};
  EXPECT_EQ(out.str().find("hunter2"), std::string::npos);
  // The location must still appear. Without this check, a printer that wrote nothing at all would
  // pass.
  EXPECT_NE(out.str().find("acct"), std::string::npos);
}

}  // namespace
}  // namespace halvorsine::records
