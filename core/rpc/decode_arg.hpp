#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/rpc/rpc_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The call's positional arguments and the position of the next one to read.
class ArgCursor {
 public:
  // `past_end` is the null value read for every position past the end of `args`.
  ArgCursor(std::vector<records::JsonValue>& args, records::JsonValue& past_end);

  // The 1-based position of the argument that `next` gives.
  std::size_t next_position() const { return next_ + 1; }
  // The next argument (JSON null past the end), for a reader to consume; advances by one.
  records::JsonValue& next();

 private:
  std::vector<records::JsonValue>& args_;
  records::JsonValue& past_end_;
  std::size_t next_ = 0;
};

// The error of an argument that did not read: "invalid argument <position>: <cause>".
RpcError invalid_argument(std::size_t position, const std::string& cause);

// Reads the next argument as an element of type `Element` (see arg_elements.hpp).
template <class Element>
Expected<typename Element::Value, RpcError> decode_arg(ArgCursor& cursor) {
  const std::size_t position = cursor.next_position();
  auto read = Element::read(cursor.next());
  if (!read)
    return unexpected(invalid_argument(position, read.error()));
  return std::move(*read);
}

}  // namespace halvorsine::rpc
