/*
 * Draws the secret with libsodium and keeps it as hex text, then checks candidates against it
 * without an early exit at the first wrong character.
 */
#include "tests/devhost/launch_token.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace halvorsine::devhost {

LaunchToken LaunchToken::generate() {
  if (sodium_init() < 0)
    throw std::runtime_error("the random source is not available");
  std::array<std::uint8_t, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, bytes.size() * 2 + 1> hex{};
  // The buffer holds 64 digits plus the NUL that sodium_bin2hex appends; the returned string
  // leaves that NUL out.
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return LaunchToken(std::string(hex.data(), bytes.size() * 2));
}

bool LaunchToken::matches(std::string_view candidate) const {
  // sodium_memcmp reads the same length from both sides, so sizes must agree first.
  if (candidate.size() != value_.size() || value_.empty())
    return false;
  return sodium_memcmp(candidate.data(), value_.data(), value_.size()) == 0;
}

}  // namespace halvorsine::devhost
