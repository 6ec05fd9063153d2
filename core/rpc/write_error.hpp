#pragma once

#include <stdexcept>

namespace halvorsine::rpc {

// A result or event that cannot be written as JSON. Thrown by writers, caught only by the
// result encoder, which answers "result didn't serialize: " and the text.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace halvorsine::rpc
