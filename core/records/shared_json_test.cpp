/*
 * Checks the three promises of SharedJson: the two ways to make a null agree, equality looks at
 * contents, and a copy points at the same document.
 */
#include "core/records/shared_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::to_json_text;

// One value has no document and the other was built from a null, yet both must compare equal.
TEST(SharedJsonTest, DefaultIsTheJsonNullAndEqualsAnExplicitNull) {
  const SharedJson made_empty;
  const SharedJson given_null = JsonValue(nullptr);

  EXPECT_TRUE(made_empty->is_null());
  EXPECT_EQ(made_empty, given_null);
  EXPECT_EQ(to_json_text(made_empty), "null");
}

// The order of object keys does not count, but the order of array items does: [1,2] differs from
// [2,1].
TEST(SharedJsonTest, ComparesValuesNotDocuments) {
  const SharedJson a = JsonValue::parse(R"({"b":[1,2],"a":"x"})");
  const SharedJson same = JsonValue::parse(R"({"a":"x","b":[1,2]})");
  const SharedJson other = JsonValue::parse(R"({"a":"x","b":[2,1]})");

  EXPECT_EQ(a, same);
  EXPECT_FALSE(a == other);
  EXPECT_FALSE(a == SharedJson());
}

// Equal addresses prove sharing; comparing with == would also pass for a deep copy.
TEST(SharedJsonTest, CopiesShareOneDocument) {
  const SharedJson original = JsonValue::parse(R"({"k":1})");
  const SharedJson copy = original;

  EXPECT_EQ(&original.get(), &copy.get());
  EXPECT_EQ(to_json_text(copy), R"({"k":1})");
}

}  // namespace
}  // namespace halvorsine::records
