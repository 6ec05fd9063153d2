/*
 * Builds the failure texts that the record readers return. describe_value words the value that was
 * found, and type_failure and value_failure put that wording before what was wanted; the other
 * builders work from a key, a length or a list of names. A per-thread depth, raised and lowered by
 * SecretStringsScope, decides whether describe_value quotes a string or redacts it.
 */
#include "core/records/read_failure.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace halvorsine::records {
namespace {

// A depth rather than a flag, so that when a nested record's scope ends, the enclosing scope still
// redacts.
thread_local int secret_strings_depth = 0;

void append_quoted_for_message(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20; the
    // cast keeps UTF-8 sequences out of the escapes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\u{";
      if (byte >= 0x10)
        out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      out += '}';
    } else {
      out += c;
    }
  }
  out += '"';
}

// The shortest text that reads back to the same double, never with an exponent, and with
// ".0" when it shows no fraction (so 1000 written as a float reads "1000.0").
std::string float_text(double value) {
  // NaN and the infinities leave early, since they have no '.' and would otherwise get ".0"
  // appended.
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  // Fixed notation can need over 300 characters, for the largest doubles and for the tiniest
  // fractions; 400 hold any finite double, so the error code of to_chars is not checked.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  if (text.find('.') == std::string::npos)
    text += ".0";
  return text;
}

std::string between_backquotes(std::string_view text) {
  std::string out = "`";
  out += text;
  out += '`';
  return out;
}

}  // namespace

std::string describe_value(const JsonValue& found) {
  using Type = JsonValue::value_t;
  switch (found.type()) {
    case Type::null:
    case Type::discarded:
      return "null";
    case Type::boolean:
      return "boolean " + between_backquotes(found.get<bool>() ? "true" : "false");
    case Type::number_integer:
      return "integer " + between_backquotes(std::to_string(found.get<std::int64_t>()));
    // Kept apart from the signed case because values above the int64 maximum would come out
    // negative there.
    case Type::number_unsigned:
      return "integer " + between_backquotes(std::to_string(found.get<std::uint64_t>()));
    case Type::number_float:
      return "floating point " + between_backquotes(float_text(found.get<double>()));
    case Type::string: {
      std::string out = "string ";
      if (secret_strings_depth > 0) {
        out += "\"<redacted>\"";
      } else {
        append_quoted_for_message(out, found.get_ref<const std::string&>());
      }
      return out;
    }
    case Type::array:
    case Type::binary:
      return "sequence";
    case Type::object:
      return "map";
  }
  return "null";
}

ReadFailure type_failure(const JsonValue& found, std::string_view wanted) {
  std::string text = "invalid type: " + describe_value(found) + ", expected ";
  text += wanted;
  return {std::move(text)};
}

ReadFailure value_failure(const JsonValue& found, std::string_view wanted) {
  std::string text = "invalid value: " + describe_value(found) + ", expected ";
  text += wanted;
  return {std::move(text)};
}

ReadFailure missing_field(std::string_view key) {
  return {"missing field " + between_backquotes(key)};
}

ReadFailure invalid_length(std::size_t length, std::string_view wanted) {
  std::string text = "invalid length " + std::to_string(length) + ", expected ";
  text += wanted;
  return {std::move(text)};
}

ReadFailure unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = "unknown variant " + between_backquotes(name) + ", expected ";
  // Three names take the last branch: "away" read as a Presence gives "unknown variant `away`,
  // expected one of `online`, `unavailable`, `offline`".
  if (names.size() == 2) {
    text += between_backquotes(names[0]) + " or " + between_backquotes(names[1]);
  } else if (names.size() == 1) {
    text += between_backquotes(names[0]);
  } else {
    text += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0)
        text += ", ";
      text += between_backquotes(names[i]);
    }
  }
  return {std::move(text)};
}

std::string element_count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element" : " elements");
}

// Constructor and destructor must run on the same thread, as each changes only its own thread's
// depth.
SecretStringsScope::SecretStringsScope() {
  ++secret_strings_depth;
}

SecretStringsScope::~SecretStringsScope() {
  --secret_strings_depth;
}

}  // namespace halvorsine::records
