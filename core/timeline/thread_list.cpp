/*
 * Fetches one page of a room's threads and turns each thread root into a record. The request is
 * prepared for a stable and an unstable path and handed to a helper that can fall back between
 * them. Encrypted roots are decrypted one after another before they are read, so the page keeps
 * the server's order. Roots that lack a sender or an event id are left out, so a page can hold
 * fewer threads than the server sent.
 */
#include "core/timeline/thread_list.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/client/find_room.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/api/api_path.hpp"
#include "sdk/api/unstable_fallback.hpp"
#include "sdk/room_actions/fetched_event_decryption.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

// `rooms` is a copy that this function extends, so both variants get the same segments and query
// and differ only in their prefix.
sdk::api::ApiPath thread_list_path(sdk::api::ApiPath rooms, const std::string& room_id,
                                   bool participated_only,
                                   const std::optional<std::string>& token) {
  rooms.segment(room_id)
      .segment("threads")
      .query("include", participated_only ? "participated" : "all")
      .query("limit", std::to_string(kThreadPageSize));
  // Without a token the "from" parameter is left out, which asks for the first page.
  if (token)
    rooms.query("from", *token);
  return rooms;
}

}  // namespace

std::optional<records::ThreadInfo> thread_info_from_event(std::string_view own_user_id,
                                                          const JsonValue& root) {
  auto sender = json_string_at(root, "/sender");
  auto event_id = json_string_at(root, "/event_id");
  // A root that can't be named or attributed is dropped; other missing values get a default or
  // stay unset.
  if (!sender || !event_id)
    return std::nullopt;
  records::ThreadInfo info;
  info.root_event_id = std::move(*event_id);
  info.body = json_string_at(root, "/content/body").value_or("");
  // The formatted body is taken only when the format says it is HTML.
  if (json_string_at(root, "/content/format") == "org.matrix.custom.html")
    info.html = json_string_at(root, "/content/formatted_body");
  info.timestamp = json_value_as_u64(json_value_at(root, "/origin_server_ts")).value_or(0);
  // Points into `root`, so it is valid only while `root` lives. It is null when the server sent no
  // thread summary, and then replies and the latest event keep their initial values.
  const JsonValue* summary = json_value_at(root, "/unsigned/m.relations/m.thread");
  if (summary) {
    info.replies = json_value_as_u64(json_value_at(*summary, "/count")).value_or(0);
    if (const JsonValue* latest = json_value_at(*summary, "/latest_event")) {
      info.latest_sender = json_string_at(*latest, "/sender");
      info.latest_body = json_string_at(*latest, "/content/body");
      info.latest_timestamp = json_value_as_u64(json_value_at(*latest, "/origin_server_ts"));
    }
  }
  // Starting a thread counts as taking part, whatever the summary says. For other senders only a
  // boolean true in the summary does.
  if (*sender == own_user_id) {
    info.participated = true;
  } else if (summary) {
    const JsonValue* flag = json_value_at(*summary, "/current_user_participated");
    info.participated = flag && flag->is_boolean() && flag->get<bool>();
  }
  // Moved last, because the comparison above still needs the sender.
  info.sender = std::move(*sender);
  return info;
}

// The parameters are references used across suspensions, so the caller must keep them alive until
// the awaitable ends.
boost::asio::awaitable<Expected<records::ThreadPage, rpc::CoreError>> thread_page(
    const client::ClientState& state, const std::string& room_id, bool participated_only,
    const std::optional<std::string>& token) {
  // An unknown room ends here, before any request is made.
  auto room = client::find_room(*state.client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  const std::string own = client::own_user_id(state).value_or("");
  auto stable = thread_list_path(sdk::api::ApiPath("/_matrix/client/v1/rooms"), room_id,
                                 participated_only, token);
  auto unstable =
      thread_list_path(sdk::api::ApiPath("/_matrix/client/unstable/org.matrix.msc3856/rooms"),
                       room_id, participated_only, token);
  auto answer = co_await sdk::api::get_with_unstable_fallback(
      state.client->api(), std::move(stable), std::move(unstable));
  if (!answer)
    co_return unexpected(rpc::core_error_from_sdk(answer.error()));
  records::ThreadPage page;
  const JsonValue* chunk = json_value_at(*answer, "/chunk");
  // An answer without a "chunk" array gives an empty page, not an error.
  if (chunk && chunk->is_array()) {
    for (const JsonValue& root : *chunk) {
      std::optional<JsonValue> decrypted;
      // The object check comes first because `value` throws on anything else.
      if (root.is_object() && root.value("type", "") == "m.room.encrypted")
        decrypted = co_await sdk::room_actions::decrypt_fetched_event(*state.client, room_id, root);
      // When decryption gives nothing, the encrypted root itself is read, so the thread stays
      // listed, with an empty body if its content has none.
      if (auto info = thread_info_from_event(own, decrypted ? *decrypted : root))
        page.threads.push_back(std::move(*info));
    }
  }
  // Passing this value back as `token` asks for the following page; it is unset when the server
  // sent none.
  page.next = json_string_at(*answer, "/next_batch");
  co_return page;
}

}  // namespace halvorsine::timeline
