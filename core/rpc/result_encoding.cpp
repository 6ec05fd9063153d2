#include "core/rpc/result_encoding.hpp"

namespace halvorsine::rpc {

void write_result(records::JsonWriter& w, const Blob& bytes) {
  const std::size_t index = push_blob(bytes);
  w.begin_object();
  w.key("$bytes");
  w.number(static_cast<std::uint64_t>(index));
  w.end_object();
}

}  // namespace halvorsine::rpc
