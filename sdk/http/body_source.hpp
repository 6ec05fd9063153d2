#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::http {

// A request body made part by part while it is written, so that a large body (an upload) is
// never held whole a second time. The request that carries it writes `size()` bytes with a
// Content-Length; a request sent once more (a closed keep-alive connection, a redirect) starts
// the body again with `rewind`.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual std::uint64_t size() const = 0;
  // Starts again from the first byte.
  virtual void rewind() = 0;
  // Fills the front of `buffer` with the next bytes and answers how many; 0 only at the end.
  // An error stops the request: the connection is closed with the body half written, so the
  // server takes nothing of it.
  virtual Expected<std::size_t, Error> read(std::span<std::uint8_t> buffer) = 0;
};

}  // namespace halvorsine::sdk::http
