#pragma once

// Helpers shared by the reader tests.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/records/json_value.hpp"

namespace halvorsine::records::testing {

inline JsonValue json(std::string_view text) {
  return JsonValue::parse(text);
}

// The failure text of reading `text` with `Decode`, or "<read>" when it reads.
template <auto Decode>
std::string failure_of(std::string_view text) {
  auto result = Decode(json(text));
  return result ? std::string("<read>") : result.error();
}

// Reads `text` with `Decode`; a failure fails the test and gives a default value.
template <auto Decode>
auto read_ok(std::string_view text) {
  auto result = Decode(json(text));
  using Value = std::decay_t<decltype(*result)>;
  if (!result) {
    ADD_FAILURE() << "reading " << text << " failed: " << result.error();
    return Value{};
  }
  return std::move(*result);
}

// One failing input of a reader and the exact text it fails with.
struct FailureCase {
  std::string (*failure_of)(std::string_view);
  std::string_view input;
  std::string_view text;
};

inline void expect_failures(std::span<const FailureCase> cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(c.failure_of(c.input), c.text);
  }
}

}  // namespace halvorsine::records::testing
