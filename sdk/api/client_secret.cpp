/*
 * Accepts a text as a client secret when it has 1 to 255 characters and each of them passes
 * allowed.
 */
#include "sdk/api/client_secret.hpp"

#include <algorithm>

namespace halvorsine::sdk::api {
namespace {

constexpr std::size_t kMaxLength = 255;

bool allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '=' || c == '_' || c == '-';
}

}  // namespace

bool is_client_secret(std::string_view text) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !text.empty() && text.size() <= kMaxLength &&
         std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace halvorsine::sdk::api
