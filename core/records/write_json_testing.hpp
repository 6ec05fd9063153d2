#pragma once

// Helpers for the writer tests of records: write a record to text, and compare a table of
// written records with the exact JSON text each must give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/write_json.hpp"

namespace halvorsine::records::testing {

template <typename T>
std::string to_json_text(const T& value) {
  std::string out;
  JsonWriter writer(out);
  write_json(writer, value);
  return out;
}

struct GoldenCase {
  std::string name;
  std::string written;
  std::string expected;
};

template <typename T>
GoldenCase golden(std::string name, const T& value, std::string expected) {
  return {std::move(name), to_json_text(value), std::move(expected)};
}

inline void expect_golden(const std::vector<GoldenCase>& cases) {
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

}  // namespace halvorsine::records::testing
