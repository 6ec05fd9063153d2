/*
 * Tells by length and characters alone whether a text has the form of a reference hash; nothing is
 * decoded.
 */
#include "sdk/ids/reference_hash.hpp"

#include <algorithm>

namespace halvorsine::sdk::ids {
namespace {

// 256 bits at 6 bits a character fill 42 characters and need a 43rd for the last 4 bits.
constexpr std::size_t kReferenceHashLength = 43;  // 32 bytes in unpadded Base64

bool is_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

template <class Predicate>
bool is_hash(std::string_view text, Predicate in_alphabet) {
  return text.size() == kReferenceHashLength && std::all_of(text.begin(), text.end(), in_alphabet);
}

}  // namespace

// A hash without '-', '_', '+' or '/' passes both this check and the standard one.
bool is_url_safe_reference_hash(std::string_view text) {
  return is_hash(text, [](char c) { return is_alphanumeric(c) || c == '-' || c == '_'; });
}

bool is_standard_reference_hash(std::string_view text) {
  return is_hash(text, [](char c) { return is_alphanumeric(c) || c == '+' || c == '/'; });
}

}  // namespace halvorsine::sdk::ids
