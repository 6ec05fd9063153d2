#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/rpc/call_context.hpp"
#include "core/rpc/object_form.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/write_error.hpp"

namespace halvorsine::rpc {

// The empty result: written as null.
struct NullResult {};

// Writers of the result kinds that are not records. Records bring their own `write_json`,
// found by argument-dependent lookup.
inline void write_result(records::JsonWriter& w, NullResult) { w.null(); }
inline void write_result(records::JsonWriter& w, const std::string& v) { w.string(v); }
inline void write_result(records::JsonWriter& w, bool v) { w.boolean(v); }
inline void write_result(records::JsonWriter& w, double v) { w.number(v); }
inline void write_result(records::JsonWriter& w, const records::JsonValue& v) { w.json(v); }
inline void write_result(records::JsonWriter& w, const records::RawJson& v) { w.raw(v); }
void write_result(records::JsonWriter& w, const Blob& bytes);

template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
void write_result(records::JsonWriter& w, T v) {
  if constexpr (std::is_signed_v<T>) {
    w.number(static_cast<std::int64_t>(v));
  } else {
    w.number(static_cast<std::uint64_t>(v));
  }
}

template <class T>
  requires std::is_base_of_v<RpcObject, T>
void write_result(records::JsonWriter& w, const std::shared_ptr<T>& object) {
  write_object_form(w, std::static_pointer_cast<RpcObject>(object));
}

template <class T>
void write_result(records::JsonWriter& w, const std::optional<T>& value);
template <class T>
void write_result(records::JsonWriter& w, const std::vector<T>& values);

// Records: their own writer.
template <class T>
  requires requires(records::JsonWriter& w, const T& v) { write_json(w, v); }
void write_result(records::JsonWriter& w, const T& value) {
  write_json(w, value);
}

template <class T>
void write_result(records::JsonWriter& w, const std::optional<T>& value) {
  if (value) {
    write_result(w, *value);
  } else {
    w.null();
  }
}

template <class T>
void write_result(records::JsonWriter& w, const std::vector<T>& values) {
  w.begin_array();
  for (const auto& value : values) write_result(w, value);
  w.end_array();
}

// Encodes one result or event item in a fresh call context of its own: live objects inside it
// are registered in `hub`, bytes become attachments. A writer's failure becomes the `sdk`
// error "result didn't serialize: ".
template <class T>
CallOutcome encode_result(const std::shared_ptr<RpcHub>& hub, ConnectionEpoch epoch,
                          const T& value) {
  CallContext context{{}, {}, hub, epoch};
  std::string text;
  text.reserve(128);
  try {
    CallContextScope scope(context);
    records::JsonWriter writer(text);
    write_result(writer, value);
  } catch (const WriteError& error) {
    return RpcError::sdk(std::string("result didn't serialize: ") + error.what());
  }
  return RpcReply{std::move(text), std::move(context.outgoing)};
}

}  // namespace halvorsine::rpc
