/*
 * Pins the exact JSON text of list changes, alone and in a batch. A value goes through `written`,
 * which renders it with a JsonWriter into a string, and the test compares that string with the
 * whole expected text, so a renamed key, a moved member or added whitespace fails. A one-field
 * Item serves as the element type, which keeps the expected texts short.
 */
#include "core/records/list_diff.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace halvorsine::records {
namespace {

struct Item {
  std::string name;
};

// Declared in Item's own namespace so that argument-dependent lookup finds it from templates that
// were defined earlier.
void write_json(JsonWriter& writer, const Item& item) {
  writer.begin_object();
  write_member(writer, "name", std::string_view(item.name));
  writer.end_object();
}

using Diff = ListDiff<Item>;

template <class T>
std::string written(const T& value) {
  std::string out;
  // The writer puts its text into `out`, and no finishing call is needed before the string is
  // returned.
  JsonWriter writer(out);
  write_json(writer, value);
  return out;
}

TEST(ListDiff, EveryVariantWritesOpFirstThenItsMembersInOrder) {
  const Item a{"a"};
  const Item b{"b"};
  // Append and Reset without elements must still write `"values":[]`. The largest index must keep
  // its last digit, which a detour through a double would lose.
  const struct {
    Diff diff;
    std::string_view json;
  } kCases[] = {
      {{Diff::Append{{a, b}}}, R"({"op":"append","values":[{"name":"a"},{"name":"b"}]})"},
      {{Diff::Append{}}, R"({"op":"append","values":[]})"},
      {{Diff::Clear{}}, R"({"op":"clear"})"},
      {{Diff::PushFront{a}}, R"({"op":"pushFront","value":{"name":"a"}})"},
      {{Diff::PushBack{b}}, R"({"op":"pushBack","value":{"name":"b"}})"},
      {{Diff::PopFront{}}, R"({"op":"popFront"})"},
      {{Diff::PopBack{}}, R"({"op":"popBack"})"},
      {{Diff::Insert{0, a}}, R"({"op":"insert","index":0,"value":{"name":"a"}})"},
      {{Diff::Set{3, b}}, R"({"op":"set","index":3,"value":{"name":"b"}})"},
      {{Diff::Remove{0}}, R"({"op":"remove","index":0})"},
      {{Diff::Remove{std::numeric_limits<std::uint64_t>::max()}},
       R"({"op":"remove","index":18446744073709551615})"},
      {{Diff::Truncate{2}}, R"({"op":"truncate","length":2})"},
      {{Diff::Reset{{a}}}, R"({"op":"reset","values":[{"name":"a"}]})"},
      {{Diff::Reset{}}, R"({"op":"reset","values":[]})"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(written(c.diff), c.json);
  }
}

TEST(ListDiff, BatchIsAnArrayInChangeOrder) {
  // The name is x, a quote and y, so the output needs a backslash before the quote.
  const std::vector<Diff> batch = {Diff{Diff::Set{1, Item{"x\"y"}}}, Diff{Diff::PopBack{}}};
  EXPECT_EQ(written(batch), R"([{"op":"set","index":1,"value":{"name":"x\"y"}},{"op":"popBack"}])");
  EXPECT_EQ(written(std::vector<Diff>{}), "[]");
}

}  // namespace
}  // namespace halvorsine::records
