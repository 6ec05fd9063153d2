/*
 * Builds request paths from raw identifiers: build_path() joins segments with slashes, and
 * percent_encode() escapes each one byte by byte, so a slash inside an identifier cannot split it.
 */
#include "tests/homeserver/path_encoding.hpp"

namespace halvorsine::test_homeserver {
namespace {

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The high four bits pick the first digit and the low four the second: 0xC3 gives "%C3". A signed
// char could index below the table, hence the unsigned parameter.
void append_escaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string out;
  // Worst case: every byte becomes three.
  out.reserve(text.size() * 3);
  // "." and ".." would be taken as path navigation, so they are escaped as a whole.
  const bool dot_segment = text == "." || text == "..";
  for (const char c : text) {
    if (is_unreserved(c) && !(dot_segment && c == '.')) {
      out += c;
    } else {
      append_escaped(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string build_path(std::string_view prefix, std::initializer_list<std::string_view> segments) {
  std::string path(prefix);
  for (const std::string_view segment : segments) {
    path += '/';
    path += percent_encode(segment);
  }
  return path;
}

}  // namespace halvorsine::test_homeserver
