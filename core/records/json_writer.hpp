#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/json_value.hpp"

namespace halvorsine::records {

// Appends compact JSON (no white space between tokens) to a text buffer.
//
// The writer places commas and colons itself: call `key` before each member value of an
// object, and write array elements one after another. Strings are escaped as JSON requires
// (quote, backslash, control characters); other characters, non-ASCII included, are written
// as UTF-8. Bytes that are not valid UTF-8 are written as U+FFFD, so writing never fails.
// Floats are written in the shortest form that reads back to the same value; a float that
// is not finite is written as null.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // Starts the next member of the current object.
  void key(std::string_view name);

  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void number(std::int64_t value);
  void number(std::uint64_t value);
  void number(double value);
  void number(std::int32_t value) { number(static_cast<std::int64_t>(value)); }
  void number(std::uint32_t value) { number(static_cast<std::uint64_t>(value)); }
  void number(std::uint16_t value) { number(static_cast<std::uint64_t>(value)); }

  // Writes JSON text verbatim as the next value; the caller vouches that it is valid JSON.
  void raw(std::string_view json_text);
  void raw(const RawJson& value) { raw(value.text); }

  // Writes a parsed JSON value; its objects come out with their keys in ascending order.
  void json(const JsonValue& value);

  std::string& buffer() { return out_; }

 private:
  void before_value();

  std::string& out_;
  // One entry per open container: whether it has received an element yet.
  std::vector<bool> has_element_;
  bool after_key_ = false;
};

// Appends `text` to `out` as a quoted, escaped JSON string.
void append_json_string(std::string& out, std::string_view text);

}  // namespace halvorsine::records
