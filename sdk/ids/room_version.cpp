/*
 * Checks a room version by length and characters only, so versions unknown to this code pass, and
 * returns the text unchanged.
 */
#include "sdk/ids/room_version.hpp"

namespace halvorsine::sdk::ids {
namespace {

constexpr std::size_t kMaxLength = 32;

bool allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

}  // namespace

Expected<std::string, std::string> parse_room_version(std::string_view text) {
  if (text.empty())
    return unexpected(std::string("room version is empty"));
  // size() counts bytes, which equals characters for accepted texts, as these are pure ASCII.
  // Overlong text is reported as such before its characters are looked at.
  if (text.size() > kMaxLength)
    return unexpected(std::string("room version is longer than 32 characters"));
  for (char c : text) {
    if (!allowed(c))
      return unexpected(std::string("room version has a character other than letters, digits, "
                                    "'.' and '-'"));
  }
  return std::string(text);
}

}  // namespace halvorsine::sdk::ids
