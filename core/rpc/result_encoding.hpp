#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"
#include "core/rpc/call_context.hpp"
#include "core/rpc/object_form.hpp"
#include "core/rpc/request.hpp"
#include "core/rpc/write_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The empty result: written as null.
struct NullResult {};

// Writers of the result values that are not records. Records bring their own `write_json`,
// found by argument-dependent lookup.
inline void write_result(records::JsonWriter& w, NullResult) {
  w.null();
}
inline void write_result(records::JsonWriter& w, const std::string& v) {
  w.string(v);
}
inline void write_result(records::JsonWriter& w, bool v) {
  w.boolean(v);
}
inline void write_result(records::JsonWriter& w, double v) {
  w.number(v);
}
inline void write_result(records::JsonWriter& w, const records::JsonValue& v) {
  w.json(v);
}
inline void write_result(records::JsonWriter& w, const records::RawJson& v) {
  w.raw(v);
}
// Bytes become an outgoing attachment, named in the text as {"$bytes":index}; outside a call
// they are written inline, as an array of numbers.
void write_result(records::JsonWriter& w, const Blob& bytes);
// One entry of a pair list: [text, value].
void write_result(records::JsonWriter& w, const std::pair<std::string, records::SharedJson>& v);

template <class T>
requires std::is_integral_v<T> &&
    (!std::is_same_v<T, bool>)void write_result(records::JsonWriter& w, T v) {
  if constexpr (std::is_signed_v<T>) {
    w.number(static_cast<std::int64_t>(v));
  } else {
    w.number(static_cast<std::uint64_t>(v));
  }
}

// A live object: its object form, under a new handle.
template <class T>
requires std::is_base_of_v<RpcObject, T>
void write_result(records::JsonWriter& w, const std::shared_ptr<T>& object) {
  serialize_object_handle(w, std::static_pointer_cast<RpcObject>(object));
}

template <class T>
void write_result(records::JsonWriter& w, const std::optional<T>& value);
template <class T>
void write_result(records::JsonWriter& w, const std::vector<T>& values);

// Records: their own writer.
template <class T>
requires(!std::is_arithmetic_v<T>) && requires(records::JsonWriter& w, const T& v) {
  write_json(w, v);
}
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
  for (const auto& value : values)
    write_result(w, value);
  w.end_array();
}

// Writes `value` as compact JSON with `context` in the thread's slot, so that live objects
// and bytes inside it reach the context. Answers the text or the writer's error text; the
// slot holds what it held before when this returns, whatever the outcome.
template <class T>
Expected<std::string, std::string> encode_in_context(CallContext& context, const T& value) {
  std::string text;
  text.reserve(128);
  try {
    CallContextScope scope(context);
    records::JsonWriter writer(text);
    write_result(writer, value);
  } catch (const WriteError& error) {
    return unexpected(std::string(error.what()));
  }
  return text;
}

// Encodes one result or event item in a fresh context of its own: live objects inside it are
// registered in `hub` (unless the call belongs to an older page connection), bytes become the
// reply's attachments. A writer's failure becomes the `sdk` error "result didn't serialize: ";
// its attachments are dropped, registrations already made stay.
template <class T>
CallOutcome encode_value(const std::shared_ptr<RpcHub>& hub, ConnectionEpoch epoch,
                         const T& value) {
  CallContext context{{}, {}, hub, epoch};
  auto text = encode_in_context(context, value);
  if (!text)
    return RpcError::sdk("result didn't serialize: " + text.error());
  return RpcReply{std::move(*text), std::move(context.outgoing)};
}

}  // namespace halvorsine::rpc
