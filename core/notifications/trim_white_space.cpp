#include "core/notifications/trim_white_space.hpp"

#include <array>

namespace halvorsine::notifications {
namespace {

// The UTF-8 forms of the White_Space characters outside ASCII.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the white space at the start (`front`) or end of the text; 0 when none.
std::size_t space_at(std::string_view text, bool front) {
  if (text.empty())
    return 0;
  if (is_ascii_space(front ? text.front() : text.back()))
    return 1;
  for (const auto space : kWideSpaces) {
    if (front ? text.starts_with(space) : text.ends_with(space))
      return space.size();
  }
  return 0;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  while (const auto n = space_at(text, true))
    text.remove_prefix(n);
  while (const auto n = space_at(text, false))
    text.remove_suffix(n);
  return std::string(text);
}

}  // namespace halvorsine::notifications
