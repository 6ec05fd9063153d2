#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"

namespace halvorsine::records {

// How a failure text names a JSON value that was found: "null", "boolean `true`",
// "integer `-1`", "floating point `1000.0`", "string \"text\"", "sequence" or "map".
std::string describe_value(const JsonValue& found);

// "invalid type: <found>, expected <wanted>": the value has the wrong JSON type.
ReadFailure type_failure(const JsonValue& found, std::string_view wanted);

// "invalid value: <found>, expected <wanted>": the type is right but the value is not
// (an integer out of range, an object with the wrong number of keys).
ReadFailure value_failure(const JsonValue& found, std::string_view wanted);

// "missing field `<key>`".
ReadFailure missing_field(std::string_view key);

// "invalid length <length>, expected <wanted>".
ReadFailure invalid_length(std::size_t length, std::string_view wanted);

// "unknown variant `<name>`, expected <the names>": two names are joined by " or ", more
// follow "one of " separated by ", ", each between backquotes.
ReadFailure unknown_variant(std::string_view name, std::span<const std::string_view> names);

// "<count> element" or "<count> elements".
std::string element_count(std::size_t count);

// While a scope lives, failure texts made on this thread name a string they found as
// `string "<redacted>"`. Readers of records that carry secrets (tokens, passphrases,
// passwords) open one, so that a secret that was put in the wrong place never shows up in
// an error text or a log line. Scopes nest.
class SecretStringsScope {
 public:
  SecretStringsScope();
  ~SecretStringsScope();
  SecretStringsScope(const SecretStringsScope&) = delete;
  SecretStringsScope& operator=(const SecretStringsScope&) = delete;
};

}  // namespace halvorsine::records
