#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// Readers of the plain member types. Each takes one JSON value and gives the value or the
// type or range failure with the wanted words of that type. Readers that take the value by
// non-const reference consume it: they move its content out on success.

// A JSON string; otherwise the type failure with "a string".
ReadResult<std::string> read_string(JsonValue& value);

// `true` or `false`; otherwise the type failure with "a boolean".
ReadResult<bool> read_boolean(const JsonValue& value);

// A JSON integer from 0 to `max`. A number with a fraction or an exponent is the wrong type
// even when it is whole; a negative or too large integer is the range failure. Both name
// `type_name` ("u16", "u32", "u64", ...) as the wanted words.
ReadResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max,
                                        std::string_view type_name);

ReadResult<std::uint16_t> read_u16(const JsonValue& value);
ReadResult<std::uint32_t> read_u32(const JsonValue& value);
ReadResult<std::uint64_t> read_u64(const JsonValue& value);

// Any JSON number, integers converted; otherwise the type failure with "f64".
ReadResult<double> read_f64(const JsonValue& value);

// Any JSON value, null included; never fails.
ReadResult<SharedJson> read_json_value(JsonValue& value);

}  // namespace halvorsine::records
