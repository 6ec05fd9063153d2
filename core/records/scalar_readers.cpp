/*
 * Turns one parsed JSON value into a plain C++ value or a failure. Each typed reader checks the
 * JSON type before converting, so the library's own type exceptions are not triggered. The sized
 * unsigned readers share one range check in read_unsigned.
 */
#include "core/records/scalar_readers.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/records/read_failure.hpp"

namespace halvorsine::records {

ReadResult<std::string> read_string(JsonValue& value) {
  if (!value.is_string())
    return type_failure(value, "a string");
  return std::move(value.get_ref<std::string&>());
}

ReadResult<bool> read_boolean(const JsonValue& value) {
  if (!value.is_boolean())
    return type_failure(value, "a boolean");
  return value.get<bool>();
}

ReadResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max,
                                        std::string_view type_name) {
  // Must come before the integer test, which is also true for unsigned values: 2^63 or more read
  // as a signed number would turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max)
      return value_failure(value, type_name);
    return number;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    // The sign is tested before the cast, since -1 would become 18446744073709551615 and pass the
    // u64 limit.
    if (number < 0 || static_cast<std::uint64_t>(number) > max) {
      return value_failure(value, type_name);
    }
    return static_cast<std::uint64_t>(number);
  }
  return type_failure(value, type_name);
}

namespace {

template <class Unsigned>
ReadResult<Unsigned> read_sized_unsigned(const JsonValue& value, std::string_view type_name) {
  auto number = read_unsigned(value, std::numeric_limits<Unsigned>::max(), type_name);
  if (!number)
    return std::move(number).failure();
  // The cast loses nothing: for u16, 65535 gets here while 65536 has already failed.
  return static_cast<Unsigned>(*number);
}

}  // namespace

ReadResult<std::uint16_t> read_u16(const JsonValue& value) {
  return read_sized_unsigned<std::uint16_t>(value, "u16");
}

ReadResult<std::uint32_t> read_u32(const JsonValue& value) {
  return read_sized_unsigned<std::uint32_t>(value, "u32");
}

ReadResult<std::uint64_t> read_u64(const JsonValue& value) {
  return read_sized_unsigned<std::uint64_t>(value, "u64");
}

ReadResult<double> read_f64(const JsonValue& value) {
  if (!value.is_number())
    return type_failure(value, "f64");
  return value.get<double>();
}

ReadResult<SharedJson> read_json_value(JsonValue& value) {
  return SharedJson(std::move(value));
}

}  // namespace halvorsine::records
