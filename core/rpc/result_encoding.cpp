/*
 * Writes the two result values that need a definition of their own outside the header: bytes and
 * pair-list entries.
 */
#include "core/rpc/result_encoding.hpp"

namespace halvorsine::rpc {

void write_result(records::JsonWriter& w, const Blob& bytes) {
  const std::optional<std::size_t> index = push_blob(bytes);
  if (!index) {
    w.begin_array();
    // No index means no attachment to name, so Blob{0, 255} comes out as [0,255].
    for (const std::uint8_t byte : bytes)
      w.number(static_cast<std::uint64_t>(byte));
    w.end_array();
    return;
  }
  w.begin_object();
  w.key("$bytes");
  w.number(static_cast<std::uint64_t>(*index));
  w.end_object();
}

void write_result(records::JsonWriter& w, const std::pair<std::string, records::SharedJson>& v) {
  w.begin_array();
  w.string(v.first);
  write_json(w, v.second);
  w.end_array();
}

}  // namespace halvorsine::rpc
