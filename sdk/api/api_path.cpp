/*
 * Percent-encodes text byte by byte and appends it to an ApiPath's path or query. segment and
 * query encode their input once, so callers pass raw text: an already encoded "%2F" would become
 * "%252F".
 */
#include "sdk/api/api_path.hpp"

namespace halvorsine::sdk::api {
namespace {

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
  if (text == ".")
    return "%2E";
  if (text == "..")
    return "%2E%2E";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (is_unreserved(c)) {
      encoded += c;
      continue;
    }
    // Where char is signed, a byte such as 0xC3 is negative and would index before kHex. As
    // unsigned it gives 12 and 3, so "%C3".
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0x0F];
  }
  return encoded;
}

ApiPath& ApiPath::segment(std::string_view text) & {
  path_ += '/';
  path_ += percent_encode(text);
  return *this;
}

ApiPath&& ApiPath::segment(std::string_view text) && {
  // Inside the body *this is an lvalue, so this calls the & overload and not itself.
  return std::move(segment(text));
}

ApiPath& ApiPath::query(std::string_view name, std::string_view value) & {
  if (!query_.empty())
    query_ += '&';
  query_ += percent_encode(name);
  query_ += '=';
  query_ += percent_encode(value);
  return *this;
}

ApiPath&& ApiPath::query(std::string_view name, std::string_view value) && {
  return std::move(query(name, value));
}

}  // namespace halvorsine::sdk::api
