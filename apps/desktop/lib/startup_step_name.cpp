/*
 * Tests emptiness and length before the characters, and compares against plain ASCII ranges, so
 * the locale and bytes above 127 cannot widen what passes.
 */
#include "apps/desktop/lib/startup_step_name.hpp"

#include <algorithm>

namespace halvorsine::desktop {

namespace {

constexpr std::size_t kLongestStep = 48;

bool plain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool is_plain_step_name(std::string_view step) {
  return !step.empty() && step.size() <= kLongestStep &&
         std::all_of(step.begin(), step.end(), plain_character);
}

}  // namespace halvorsine::desktop
