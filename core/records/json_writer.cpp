/*
 * Builds compact JSON text by appending to a buffer that the caller owns. Every value and key
 * first passes through `before_value`, which decides on a comma from two pieces of state: a stack
 * with one flag per open container, and a mark that a key was just written. Strings take a
 * separate path that checks UTF-8 and escapes byte by byte. Calls must be properly nested, since
 * the writer does not check their order.
 */
#include "core/records/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace halvorsine::records {
namespace {

// The three UTF-8 bytes of U+FFFD.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence that starts at `i`, or 0 if it is not valid.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  // Plain `char` may be signed, which would make bytes from 0x80 up negative and break the range
  // tests below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char min_second = 0x80, max_second = 0xBF;
  if (lead < 0x80)
    return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0, a second byte below 0xA0 would encode a character that fits in two bytes.
    if (lead == 0xE0)
      min_second = 0xA0;
    if (lead == 0xED)
      max_second = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // The lower bound after 0xF0 rejects overlong forms of characters below U+10000; the upper
    // bound after 0xF4 stops at U+10FFFF, the last code point.
    if (lead == 0xF0)
      min_second = 0x90;
    if (lead == 0xF4)
      max_second = 0x8F;
  } else {
    return 0;
  }
  // Rejects a sequence cut off by the end of the text, and must come before the reads of the
  // following bytes.
  if (i + length > text.size())
    return 0;
  if (byte(i + 1) < min_second || byte(i + 1) > max_second)
    return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

void append_escaped_ascii(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[(c >> 4) & 0xF];
    out += kHex[c & 0xF];
    return;
  }
  out += c;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Room for the text and its two quotes; escapes and replacements can still make the string grow
  // further.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    // Skips just one byte, so valid text right after a bad byte is kept. A three-byte sequence cut
    // to E2 82 yields two replacement characters, one for each byte.
    if (length == 0) {
      out += kReplacementCharacter;
      ++i;
    } else if (length == 1) {
      append_escaped_ascii(out, text[i]);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

// A value after a key needs no comma, as the key has already placed it. Otherwise a comma goes
// before every element but the first of the container, and none at top level. For an object with
// members a and b, key a finds the flag false and sets it, the value of a clears the key mark, and
// key b finds the flag true and writes the comma.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_element_.empty()) {
    if (has_element_.back())
      out_ += ',';
    has_element_.back() = true;
  }
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  // Pushed after `before_value`, so that the call above marks the parent container and not the new
  // one.
  has_element_.push_back(false);
}

// Must match an open `begin_object`, because `pop_back` on an empty vector is undefined. The
// parent's flag was already set when this object began.
void JsonWriter::end_object() {
  out_ += '}';
  has_element_.pop_back();
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  has_element_.push_back(false);
}

void JsonWriter::end_array() {
  out_ += ']';
  has_element_.pop_back();
}

// The comma belongs before the name, so `before_value` runs first; the mark is set last so that
// the next value adds no comma.
void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::number(std::int64_t value) {
  before_value();
  // Enough for the longest 64-bit integer, which takes 20 characters with its sign, so the
  // conversion cannot run out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::number(std::uint64_t value) {
  before_value();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::number(double value) {
  before_value();
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308.
  // Thus 1.0 converts to "1" and gets ".0" appended below, while 1e+30 already has an exponent and
  // stays as it is.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, result.ptr - buffer);
  out_ += text;
  // A whole float keeps a fraction so that it reads back as a float.
  if (text.find_first_of(".e") == std::string_view::npos)
    out_ += ".0";
}

void JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

// Walks the value recursively, so stack use grows with its nesting depth.
void JsonWriter::json(const JsonValue& value) {
  using Type = JsonValue::value_t;
  switch (value.type()) {
    case Type::object:
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        json(member);
      }
      end_object();
      return;
    case Type::array:
      begin_array();
      for (const auto& element : value)
        json(element);
      end_array();
      return;
    case Type::string:
      // Borrows the stored string instead of copying it.
      string(value.get_ref<const std::string&>());
      return;
    case Type::boolean:
      boolean(value.get<bool>());
      return;
    case Type::number_integer:
      number(value.get<std::int64_t>());
      return;
    // Kept apart from the signed case so that values above the signed maximum, such as
    // 18446744073709551615, come out intact.
    case Type::number_unsigned:
      number(value.get<std::uint64_t>());
      return;
    case Type::number_float:
      number(value.get<double>());
      return;
    // Discarded and binary values have no JSON form, so they become null, which still gives a
    // pending key its value.
    case Type::null:
    case Type::discarded:
    case Type::binary:
      null();
      return;
  }
}

}  // namespace halvorsine::records
