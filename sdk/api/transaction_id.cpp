/*
 * Turns random bytes from libsodium into request ids: 16 bytes become 32 hex digits behind the
 * prefix, 34 characters in all.
 */
#include "sdk/api/transaction_id.hpp"

#include <sodium.h>

namespace halvorsine::sdk::api {

std::string hex_of(const unsigned char* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half goes first: 0x2f gives "2f".
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xF]);
  }
  return text;
}

std::string new_transaction_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return "hv" + hex_of(bytes, sizeof bytes);
}

}  // namespace halvorsine::sdk::api
