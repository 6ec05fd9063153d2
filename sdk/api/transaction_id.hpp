#pragma once

#include <cstddef>
#include <string>

namespace halvorsine::sdk::api {

// Lower-case hexadecimal digits of the bytes, two per byte.
std::string hex_of(const unsigned char* bytes, std::size_t count);

// A fresh transaction id for an event request: "hv" and 16 random bytes in hex, so that the
// server never takes two requests for one.
std::string new_transaction_id();

}  // namespace halvorsine::sdk::api
