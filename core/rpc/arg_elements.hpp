#pragma once

// The element types of the methods' argument lists. Each names the decoded value's type and
// its reader, which consumes one JSON value (null for a missing argument) and gives the value
// or the reader's failure text. Several element types share a value type but stand for
// distinct positions of the method declarations (a second string type, a second JSON value
// type, the machine-word number of `watchRooms`).
//
// Readers that need the call (attachments, the hub, live objects) reach it through the
// thread's call context; outside one they fail with "missing blob <i>", "object outside a
// call" or "listener outside a call".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/app_info.hpp"
#include "core/records/attachment_options.hpp"
#include "core/records/create_room_options.hpp"
#include "core/records/json_value.hpp"
#include "core/records/mention_rule.hpp"
#include "core/records/mentions_input.hpp"
#include "core/records/message_kind.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/presence.hpp"
#include "core/records/read_result.hpp"
#include "core/records/room_filter.hpp"
#include "core/records/session.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/store_config.hpp"
#include "core/records/timeline_kind.hpp"
#include "core/records/uia_auth.hpp"
#include "core/records/uploaded_file.hpp"
#include "core/records/widget.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/request.hpp"

namespace halvorsine::qr_login {
class QrLoginControl;
}

namespace halvorsine::rpc::element {

#define HALVORSINE_RPC_ELEMENT(Name, ValueType)                        \
  struct Name {                                                        \
    using Value = ValueType;                                           \
    static records::ReadResult<Value> read(records::JsonValue& value); \
  };

// Plain values.
HALVORSINE_RPC_ELEMENT(String, std::string)
// The second string type: the second argument of `setHistoryVisibility` and `setJoinRule`.
HALVORSINE_RPC_ELEMENT(String2, std::string)
HALVORSINE_RPC_ELEMENT(Bool, bool)
HALVORSINE_RPC_ELEMENT(U8, std::uint8_t)
HALVORSINE_RPC_ELEMENT(U16, std::uint16_t)
HALVORSINE_RPC_ELEMENT(U32, std::uint32_t)
HALVORSINE_RPC_ELEMENT(U64, std::uint64_t)
// An unsigned machine word (the page size of `watchRooms`); its texts name "usize".
HALVORSINE_RPC_ELEMENT(Usize, std::size_t)
HALVORSINE_RPC_ELEMENT(F64, double)
HALVORSINE_RPC_ELEMENT(StringList, std::vector<std::string>)
// Any JSON value, null included.
HALVORSINE_RPC_ELEMENT(Json, records::SharedJson)
// The second JSON value type: the media source of `media`.
HALVORSINE_RPC_ELEMENT(Json2, records::SharedJson)

// X or null; null (and a missing argument) is absent.
HALVORSINE_RPC_ELEMENT(OptString, std::optional<std::string>)
HALVORSINE_RPC_ELEMENT(OptBool, std::optional<bool>)
HALVORSINE_RPC_ELEMENT(OptU32, std::optional<std::uint32_t>)
HALVORSINE_RPC_ELEMENT(OptF64, std::optional<double>)
HALVORSINE_RPC_ELEMENT(OptStringList, std::optional<std::vector<std::string>>)
// A JSON object (no other kind) or null.
HALVORSINE_RPC_ELEMENT(OptJsonObject, std::optional<records::SharedJson>)
// Null takes no attachment.
HALVORSINE_RPC_ELEMENT(OptBytes, std::optional<Blob>)
HALVORSINE_RPC_ELEMENT(OptUiaAuth, std::optional<records::UiaAuth>)
HALVORSINE_RPC_ELEMENT(OptNotificationMode, std::optional<records::NotificationMode>)
HALVORSINE_RPC_ELEMENT(OptMentionsInput, std::optional<records::MentionsInput>)

// Values that need the call.
// {"$bytes": i} takes attachment i out of the call; an array of 0 to 255 is the bytes inline.
HALVORSINE_RPC_ELEMENT(Bytes, Blob)
// {"$handle": h} or [h]: the live `QrLoginControl` under handle h.
HALVORSINE_RPC_ELEMENT(QrLoginControlRef, std::shared_ptr<qr_login::QrLoginControl>)
// A listener id chosen by the page, with the call's hub.
HALVORSINE_RPC_ELEMENT(ListenerArg, Listener)

// Parameter records and enumerations, in object or array form.
HALVORSINE_RPC_ELEMENT(TimelineKind, records::TimelineKind)
HALVORSINE_RPC_ELEMENT(UploadedFile, records::UploadedFile)
HALVORSINE_RPC_ELEMENT(AttachmentOptions, records::AttachmentOptions)
HALVORSINE_RPC_ELEMENT(AppInfo, records::AppInfo)
HALVORSINE_RPC_ELEMENT(RoomFilter, records::RoomFilter)
HALVORSINE_RPC_ELEMENT(CreateRoomOptions, records::CreateRoomOptions)
HALVORSINE_RPC_ELEMENT(Presence, records::Presence)
HALVORSINE_RPC_ELEMENT(StoreConfig, records::StoreConfig)
HALVORSINE_RPC_ELEMENT(Session, records::Session)
HALVORSINE_RPC_ELEMENT(Widget, records::Widget)
HALVORSINE_RPC_ELEMENT(MentionRule, records::MentionRule)
HALVORSINE_RPC_ELEMENT(NotificationMode, records::NotificationMode)
HALVORSINE_RPC_ELEMENT(MessageKind, records::MessageKind)

#undef HALVORSINE_RPC_ELEMENT

}  // namespace halvorsine::rpc::element
