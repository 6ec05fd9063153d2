/*
 * Implements the readers that turn one JSON argument into a typed value or a failure text. Scalars
 * go to the records' readers, optional elements wrap another reader behind a null test, and
 * parameter records are moved into whole-value decoders. Bytes, object references and listeners
 * also depend on the thread's call context, so they have to run inside a decoding step. Many
 * readers move out of the value they are given, so an argument is to be read once.
 */
#include "core/rpc/arg_elements.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/records/blob_source.hpp"
#include "core/records/notification_mode_reader.hpp"
#include "core/records/presence_reader.hpp"
#include "core/records/read_failure.hpp"
#include "core/records/record_reader.hpp"
#include "core/records/scalar_readers.hpp"
#include "core/records/session_reader.hpp"
#include "core/records/widget_reader.hpp"
#include "core/rpc/call_context.hpp"
#include "core/rpc/self_lookup.hpp"

namespace halvorsine::rpc::element {
namespace {

using records::JsonValue;
using records::ReadResult;

// X or null: null is absent and the reader of X is not called.
template <class T, class Reader>
ReadResult<std::optional<T>> optional_of(JsonValue& value, Reader read) {
  // Without this test null would reach the inner reader and fail, for a string with "invalid type:
  // null, expected a string".
  if (value.is_null())
    return std::optional<T>();
  ReadResult<T> inner = read(value);
  // The failure is taken out of its result because ReadResult<T> and the returned
  // ReadResult<std::optional<T>> are different types.
  if (!inner)
    return std::move(inner).failure();
  return std::optional<T>(std::move(*inner));
}

// Reads at full width and lets the type's maximum be the bound, so 256 for a std::uint8_t fails as
// "invalid value: integer `256`, expected u8" and does not wrap to 0. type_name is the name that
// appears in that text.
template <class Unsigned>
ReadResult<Unsigned> read_sized(const JsonValue& value, std::string_view type_name) {
  auto number = records::read_unsigned(value, std::numeric_limits<Unsigned>::max(), type_name);
  if (!number)
    return std::move(number).failure();
  // The bound above makes this narrowing lossless.
  return static_cast<Unsigned>(*number);
}

ReadResult<std::vector<std::string>> read_string_list(JsonValue& value) {
  return records::read_value<std::vector<std::string>>(value);
}

ReadResult<records::SharedJson> read_json_object(JsonValue& value) {
  // The check precedes the move, so the failure text still describes the original value: [] gives
  // "invalid type: sequence, expected a map".
  if (!value.is_object())
    return records::type_failure(value, "a map");
  return records::SharedJson(std::move(value));
}

// The object reference: {"$handle": h} (other keys skipped) or [h].
ReadResult<Handle> read_handle_wire(JsonValue& value) {
  if (value.is_object()) {
    const auto found = value.find("$handle");
    if (found == value.end())
      return records::missing_field("$handle");
    return records::read_u64(*found);
  }
  if (value.is_array()) {
    // Both length checks come before front(), which is undefined on an empty array. They have
    // different texts: [] reports length 0 and [7, 7] reports length 2.
    if (value.empty())
      return records::invalid_length(0, "struct Wire with 1 element");
    if (value.size() > 1)
      return records::invalid_length(value.size(), "fewer elements in array");
    return records::read_u64(value.front());
  }
  // A bare number ends here too: 7 is refused even if it is a live handle, since it must be
  // wrapped as [7] or {"$handle": 7}.
  return records::type_failure(value, "struct Wire");
}

// Adapts the records' whole-value decoders to readers of a value in place.
template <auto Decode>
auto consuming(JsonValue& value) {
  // Decode is a template argument, so each instance is a plain function that optional_of can take
  // as its reader. The value is left moved-from.
  return Decode(std::move(value));
}

}  // namespace

ReadResult<std::string> String::read(JsonValue& value) {
  return records::read_string(value);
}
ReadResult<std::string> String2::read(JsonValue& value) {
  return records::read_string(value);
}
ReadResult<bool> Bool::read(JsonValue& value) {
  return records::read_boolean(value);
}
ReadResult<std::uint8_t> U8::read(JsonValue& value) {
  return read_sized<std::uint8_t>(value, "u8");
}
ReadResult<std::uint16_t> U16::read(JsonValue& value) {
  return records::read_u16(value);
}
ReadResult<std::uint32_t> U32::read(JsonValue& value) {
  return records::read_u32(value);
}
ReadResult<std::uint64_t> U64::read(JsonValue& value) {
  return records::read_u64(value);
}
// The bound follows the platform's word: a 32-bit build refuses 4294967296, which a 64-bit build
// accepts.
ReadResult<std::size_t> Usize::read(JsonValue& value) {
  return read_sized<std::size_t>(value, "usize");
}
// Whole numbers are accepted as well, so 50 reads as 50.0, while the string "50" fails.
ReadResult<double> F64::read(JsonValue& value) {
  return records::read_f64(value);
}
ReadResult<std::vector<std::string>> StringList::read(JsonValue& value) {
  return read_string_list(value);
}
// Null succeeds and gives a SharedJson that holds null, so a missing argument is no error for this
// element.
ReadResult<records::SharedJson> Json::read(JsonValue& value) {
  return records::read_json_value(value);
}
ReadResult<records::SharedJson> Json2::read(JsonValue& value) {
  return records::read_json_value(value);
}

ReadResult<std::optional<std::string>> OptString::read(JsonValue& value) {
  return optional_of<std::string>(value, String::read);
}
ReadResult<std::optional<bool>> OptBool::read(JsonValue& value) {
  return optional_of<bool>(value, Bool::read);
}
ReadResult<std::optional<std::uint32_t>> OptU32::read(JsonValue& value) {
  return optional_of<std::uint32_t>(value, U32::read);
}
ReadResult<std::optional<double>> OptF64::read(JsonValue& value) {
  return optional_of<double>(value, F64::read);
}
ReadResult<std::optional<std::vector<std::string>>> OptStringList::read(JsonValue& value) {
  return optional_of<std::vector<std::string>>(value, read_string_list);
}
// Null becomes an absent optional here, where Json would give a present value holding null.
ReadResult<std::optional<records::SharedJson>> OptJsonObject::read(JsonValue& value) {
  return optional_of<records::SharedJson>(value, read_json_object);
}
ReadResult<std::optional<Blob>> OptBytes::read(JsonValue& value) {
  return optional_of<Blob>(value, Bytes::read);
}
ReadResult<std::optional<records::UiaAuth>> OptUiaAuth::read(JsonValue& value) {
  return optional_of<records::UiaAuth>(value, consuming<records::decode_uia_auth>);
}
ReadResult<std::optional<records::NotificationMode>> OptNotificationMode::read(JsonValue& value) {
  return optional_of<records::NotificationMode>(value,
                                                consuming<records::decode_notification_mode>);
}
ReadResult<std::optional<records::MentionsInput>> OptMentionsInput::read(JsonValue& value) {
  return optional_of<records::MentionsInput>(value, consuming<records::decode_mentions_input>);
}

// The attachments of the call are the blob source of the records' bytes reader, which the
// argument decoding installs for the whole of its step.
ReadResult<Blob> Bytes::read(JsonValue& value) {
  return records::read_bytes_member(value);
}

// Checks the wire form first, then the call, then the registry, so a malformed reference reports
// its shape even outside a call. The returned pointer shares ownership, which keeps the object
// alive while the decoded values exist.
ReadResult<std::shared_ptr<qr_login::QrLoginControl>> QrLoginControlRef::read(JsonValue& value) {
  auto handle = read_handle_wire(value);
  if (!handle)
    return std::move(handle).failure();
  const std::shared_ptr<RpcHub> hub = current_hub();
  if (!hub)
    return records::ReadFailure{"object outside a call"};
  auto object = lookup_object<qr_login::QrLoginControl>(*hub, *handle);
  // Just the message survives; the argument decoding puts its "invalid argument <n>: " in front.
  if (!object)
    return records::ReadFailure{object.error().message};
  return std::move(*object);
}

// Nothing is looked up or registered: any u64 is accepted as the id, and a repeated id is not
// noticed here.
ReadResult<Listener> ListenerArg::read(JsonValue& value) {
  auto id = records::read_u64(value);
  if (!id)
    return std::move(id).failure();
  const CallContext* context = current_call_context();
  if (context == nullptr)
    return records::ReadFailure{"listener outside a call"};
  // The hub and the epoch are copied out because the context lives no longer than the decoding
  // step, while the listener is part of its result.
  return Listener{context->hub, *id, context->epoch};
}

// This reader and those below pass null on to their decoder, so a missing argument is refused
// there, as in "invalid type: null, expected struct RoomFilter". A null that should mean absence
// needs an Opt element.
ReadResult<records::TimelineKind> TimelineKind::read(JsonValue& value) {
  return records::decode_timeline_kind(std::move(value));
}
ReadResult<records::UploadedFile> UploadedFile::read(JsonValue& value) {
  return records::decode_uploaded_file(std::move(value));
}
ReadResult<records::AttachmentOptions> AttachmentOptions::read(JsonValue& value) {
  return records::decode_attachment_options(std::move(value));
}
ReadResult<records::AppInfo> AppInfo::read(JsonValue& value) {
  return records::decode_app_info(std::move(value));
}
ReadResult<records::RoomFilter> RoomFilter::read(JsonValue& value) {
  return records::decode_room_filter(std::move(value));
}
ReadResult<records::CreateRoomOptions> CreateRoomOptions::read(JsonValue& value) {
  return records::decode_create_room_options(std::move(value));
}
ReadResult<records::Presence> Presence::read(JsonValue& value) {
  return records::decode_presence(std::move(value));
}
ReadResult<records::StoreConfig> StoreConfig::read(JsonValue& value) {
  return records::decode_store_config(std::move(value));
}
ReadResult<records::Session> Session::read(JsonValue& value) {
  return records::decode_session(std::move(value));
}
ReadResult<records::Widget> Widget::read(JsonValue& value) {
  return records::decode_widget(std::move(value));
}
ReadResult<records::MentionRule> MentionRule::read(JsonValue& value) {
  return records::decode_mention_rule(std::move(value));
}
ReadResult<records::NotificationMode> NotificationMode::read(JsonValue& value) {
  return records::decode_notification_mode(std::move(value));
}
ReadResult<records::MessageKind> MessageKind::read(JsonValue& value) {
  return records::decode_message_kind(std::move(value));
}

}  // namespace halvorsine::rpc::element
