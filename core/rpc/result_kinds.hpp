#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/call_event.hpp"
#include "core/records/call_member.hpp"
#include "core/records/device_info.hpp"
#include "core/records/emoji_pack.hpp"
#include "core/records/encryption_status.hpp"
#include "core/records/event_source.hpp"
#include "core/records/identity_change.hpp"
#include "core/records/incoming_call.hpp"
#include "core/records/invite_info.hpp"
#include "core/records/list_diff.hpp"
#include "core/records/member.hpp"
#include "core/records/notification.hpp"
#include "core/records/notification_mode.hpp"
#include "core/records/notification_prefs.hpp"
#include "core/records/public_rooms.hpp"
#include "core/records/qr_login_status.hpp"
#include "core/records/registration_info.hpp"
#include "core/records/resolved_alias.hpp"
#include "core/records/room_details.hpp"
#include "core/records/room_section.hpp"
#include "core/records/room_settings.hpp"
#include "core/records/room_summary.hpp"
#include "core/records/room_tag.hpp"
#include "core/records/search_hit.hpp"
#include "core/records/server_capabilities.hpp"
#include "core/records/server_info.hpp"
#include "core/records/session.hpp"
#include "core/records/sfu_config.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/space_graph.hpp"
#include "core/records/space_hierarchy.hpp"
#include "core/records/space_summary.hpp"
#include "core/records/state_change.hpp"
#include "core/records/sync_state.hpp"
#include "core/records/third_party_id.hpp"
#include "core/records/thread_page.hpp"
#include "core/records/timeline_entry.hpp"
#include "core/records/typing_user.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/records/unread_mention.hpp"
#include "core/records/upload_progress.hpp"
#include "core/records/url_preview.hpp"
#include "core/records/user_profile.hpp"
#include "core/records/user_result.hpp"
#include "core/records/user_trust.hpp"
#include "core/records/verification_status.hpp"
#include "core/records/widget.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// The result kinds: one type per kind, naming its value's type.
#define HALVORSINE_RPC_RESULT(Kind, respond_operation, ...) \
  struct Kind {                                             \
    using Value = __VA_ARGS__;                              \
  };
#define HALVORSINE_RPC_ITEM(Kind, ...) \
  struct Kind {                        \
    using Value = __VA_ARGS__;         \
  };
#include "core/rpc/result_kinds.inc"
#undef HALVORSINE_RPC_RESULT
#undef HALVORSINE_RPC_ITEM

// The encoder of a kind: the value as compact JSON in a fresh context of `hub`, with the bytes
// it holds as attachments, or "result didn't serialize: " and the writer's text.
template <class Kind>
CallOutcome encode_result(const std::shared_ptr<RpcHub>& hub, ConnectionEpoch epoch,
                          const typename Kind::Value& value) {
  return encode_value(hub, epoch, value);
}

// The last step of every method: its outcome becomes the call's answer. A success value is
// encoded under the call's hub; a core error becomes its wire form.
template <class Kind>
CallOutcome respond(const RpcRequest& request, Expected<typename Kind::Value, CoreError> outcome) {
  if (!outcome)
    return rpc_error_from_core(std::move(outcome.error()));
  return encode_result<Kind>(request.hub, request.epoch, *outcome);
}

// The respond operation of each kind that methods answer with (`respond_session`, ...). The
// encoders and respond operations of all kinds are compiled once, in result_kinds.cpp.
#define HALVORSINE_RPC_RESULT(Kind, respond_operation, ...)                                        \
  extern template CallOutcome encode_result<Kind>(const std::shared_ptr<RpcHub>&, ConnectionEpoch, \
                                                  const Kind::Value&);                             \
  extern template CallOutcome respond<Kind>(const RpcRequest&, Expected<Kind::Value, CoreError>);  \
  CallOutcome respond_operation(const RpcRequest& request,                                         \
                                Expected<Kind::Value, CoreError> outcome);
#define HALVORSINE_RPC_ITEM(Kind, ...)                                                             \
  extern template CallOutcome encode_result<Kind>(const std::shared_ptr<RpcHub>&, ConnectionEpoch, \
                                                  const Kind::Value&);
#include "core/rpc/result_kinds.inc"
#undef HALVORSINE_RPC_RESULT
#undef HALVORSINE_RPC_ITEM

}  // namespace halvorsine::rpc
