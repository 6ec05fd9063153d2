/*
 * Draws 16 bytes from libsodium's random generator and appends each as two hex digits, high half
 * first: 0x3F becomes "3f".
 */
#include "sdk/send_queue/transaction_id.hpp"

#include <sodium.h>

namespace halvorsine::sdk::send_queue {

std::string new_transaction_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "hv";
  for (unsigned char byte : bytes) {
    id.push_back(kHex[byte >> 4]);
    id.push_back(kHex[byte & 0xF]);
  }
  return id;
}

}  // namespace halvorsine::sdk::send_queue
