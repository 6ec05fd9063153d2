#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/json_value.hpp"

// Reading raw Matrix JSON (events, state contents, account data) without a typed model. A
// missing or mistyped value is none, never an error.
namespace halvorsine::timeline {

// The string at the JSON Pointer; none when nothing is there, it is not a string, or the
// pointer is malformed.
std::optional<std::string> json_string_at(const records::JsonValue& value,
                                          std::string_view pointer);

// The value at the JSON Pointer; none when nothing is there or the pointer is malformed.
const records::JsonValue* json_value_at(const records::JsonValue& value, std::string_view pointer);

std::optional<std::string> raw_room_id_of(const records::JsonValue& value);

// A JSON number holding a non-negative integer (3.0 and -1 are not).
std::optional<std::uint64_t> json_value_as_u64(const records::JsonValue* value);

// true, false, or none when undecided: a bool gives its value, the string "true" gives true,
// anything else (other strings included) and nothing are undecided.
std::optional<bool> json_flag_at(const records::JsonValue& value, std::string_view pointer);

}  // namespace halvorsine::timeline
