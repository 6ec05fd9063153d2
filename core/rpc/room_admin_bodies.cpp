/*
 * Answers the room administration, moderation, server feature and widget calls of a client. Each
 * public function only picks an operation and passes its arguments to one of two coroutine
 * helpers: null_of for calls whose success carries no data, answer_of for the rest. The helper
 * gets the SDK client, stops with the error if that fails, and otherwise awaits the operation with
 * the client first and the arguments in the order given. Arguments are not checked at this level,
 * so each operation receives them as the caller sent them.
 */
#include "core/rpc/room_admin_bodies.hpp"

#include <nlohmann/json.hpp>

#include "core/room_admin/directory_and_encryption.hpp"
#include "core/room_admin/membership_lists.hpp"
#include "core/room_admin/power_levels.hpp"
#include "core/room_admin/reports_and_redaction.hpp"
#include "core/room_admin/room_aliases.hpp"
#include "core/room_admin/room_avatar.hpp"
#include "core/room_admin/room_settings.hpp"
#include "core/room_admin/server_capabilities.hpp"
#include "core/room_admin/state_writer.hpp"
#include "core/widgets/room_widgets.hpp"

namespace halvorsine::rpc {
namespace {

// Runs `operation` with the account's Matrix client and the arguments: null, or its error.
template <class Operation, class... Args>
NullOutcome null_of(AdminClient client, Operation operation, Args... args) {
  // client, operation and args are by-value parameters, so they live in the coroutine frame. That
  // matters because the public functions are not coroutines themselves: their own parameters are
  // gone once they return the awaitable.
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // Each argument is moved out exactly once, so neither args nor *sdk may be read after this call.
  auto done = co_await operation(std::move(*sdk), std::move(args)...);
  if (!done)
    co_return unexpected(std::move(done.error()));
  // Whatever the operation answered on success is dropped; callers learn only that it succeeded.
  co_return NullResult{};
}

// The same for an operation that answers a value (or a value or an error).
template <class Value, class Operation, class... Args>
AdminAnswer<Value> answer_of(AdminClient client, Operation operation, Args... args) {
  auto sdk = sdk_client_of(*client);
  if (!sdk)
    co_return unexpected(std::move(sdk.error()));
  // The operation's result is converted to the answer type by co_return, which is why both a plain
  // value and a value-or-error fit here.
  co_return co_await operation(std::move(*sdk), std::move(args)...);
}

}  // namespace

// Value appears only in the return type of answer_of, so it can't be deduced and must be named.
// The operation is passed by name alone; giving it an overload would leave Operation without a
// single type to deduce.
AdminAnswer<records::RoomSettings> rpc_client_room_settings(AdminClient client,
                                                            std::string room_id) {
  return answer_of<records::RoomSettings>(std::move(client), room_admin::room_settings,
                                          std::move(room_id));
}

// Has the same answer type as rpc_client_room_settings; only the operation differs.
AdminAnswer<records::RoomSettings> rpc_client_local_room_settings(AdminClient client,
                                                                  std::string room_id) {
  return answer_of<records::RoomSettings>(std::move(client), room_admin::local_room_settings,
                                          std::move(room_id));
}

// room_id and rule are both strings, so swapping them would still compile. The order here has to
// match the operation's parameters, as in every call below with several texts.
NullOutcome rpc_client_set_join_rule(AdminClient client, std::string room_id, std::string rule,
                                     AdminTexts allow_spaces) {
  return null_of(std::move(client), room_admin::set_join_rule, std::move(room_id), std::move(rule),
                 std::move(allow_spaces));
}

NullOutcome rpc_client_set_history_visibility(AdminClient client, std::string room_id,
                                              std::string visibility) {
  return null_of(std::move(client), room_admin::set_history_visibility, std::move(room_id),
                 std::move(visibility));
}

// A bool is copied into the helper's frame, so there is nothing to move.
NullOutcome rpc_client_set_guest_access(AdminClient client, std::string room_id, bool allowed) {
  return null_of(std::move(client), room_admin::set_guest_access, std::move(room_id), allowed);
}

NullOutcome rpc_client_set_published(AdminClient client, std::string room_id, bool published) {
  return null_of(std::move(client), room_admin::set_published, std::move(room_id), published);
}

NullOutcome rpc_client_enable_encryption(AdminClient client, std::string room_id) {
  return null_of(std::move(client), room_admin::enable_encryption, std::move(room_id));
}

// The image is moved from this parameter into the helper and from there into the operation, so
// this layer doesn't duplicate the bytes on the way.
NullOutcome rpc_client_set_room_avatar(AdminClient client, std::string room_id, Blob image,
                                       std::string mime_type) {
  return null_of(std::move(client), room_admin::set_room_avatar, std::move(room_id),
                 std::move(image), std::move(mime_type));
}

NullOutcome rpc_client_remove_room_avatar(AdminClient client, std::string room_id) {
  return null_of(std::move(client), room_admin::remove_room_avatar, std::move(room_id));
}

NullOutcome rpc_client_add_room_alias(AdminClient client, std::string room_id, std::string alias) {
  return null_of(std::move(client), room_admin::add_room_alias, std::move(room_id),
                 std::move(alias));
}

// Takes no room, unlike rpc_client_add_room_alias: the alias alone is what the operation gets.
NullOutcome rpc_client_remove_room_alias(AdminClient client, std::string alias) {
  return null_of(std::move(client), room_admin::remove_room_alias, std::move(alias));
}

// An absent alias is passed on as an empty optional, separate from an empty text; the operation
// decides what each means.
NullOutcome rpc_client_set_canonical_alias(AdminClient client, std::string room_id,
                                           AdminOptText alias, AdminTexts alt_aliases) {
  return null_of(std::move(client), room_admin::set_canonical_alias, std::move(room_id),
                 std::move(alias), std::move(alt_aliases));
}

// Args is deduced as a plain value type, so *content is copied into the helper's frame. A
// reference would dangle, because content is destroyed when this function returns.
NullOutcome rpc_client_set_power_levels(AdminClient client, std::string room_id,
                                        records::SharedJson content) {
  return null_of(std::move(client), room_admin::set_power_levels, std::move(room_id), *content);
}

// The level stays a double down to the operation, with no rounding or range check here.
NullOutcome rpc_client_set_power_level(AdminClient client, std::string room_id, std::string user_id,
                                       double level) {
  return null_of(std::move(client), room_admin::set_power_level, std::move(room_id),
                 std::move(user_id), level);
}

AdminAnswer<std::string> rpc_client_upgrade_room(AdminClient client, std::string room_id,
                                                 std::string new_version) {
  return answer_of<std::string>(std::move(client), room_admin::upgrade_room, std::move(room_id),
                                std::move(new_version));
}

// The filter goes on as plain text. An empty list is a success and is written as [], not null.
AdminAnswer<std::vector<records::MemberEntry>> rpc_client_members_in_state(AdminClient client,
                                                                           std::string room_id,
                                                                           std::string filter) {
  return answer_of<std::vector<records::MemberEntry>>(
      std::move(client), room_admin::members_in_state, std::move(room_id), std::move(filter));
}

NullOutcome rpc_client_unban(AdminClient client, std::string room_id, std::string user_id,
                             AdminOptText reason) {
  return null_of(std::move(client), room_admin::unban, std::move(room_id), std::move(user_id),
                 std::move(reason));
}

NullOutcome rpc_client_accept_knock(AdminClient client, std::string room_id, std::string user_id) {
  return null_of(std::move(client), room_admin::accept_knock, std::move(room_id),
                 std::move(user_id));
}

// Carries an optional reason, which rpc_client_accept_knock has no parameter for.
NullOutcome rpc_client_reject_knock(AdminClient client, std::string room_id, std::string user_id,
                                    AdminOptText reason) {
  return null_of(std::move(client), room_admin::reject_knock, std::move(room_id),
                 std::move(user_id), std::move(reason));
}

// target and via are passed on as given; this layer neither resolves the target nor fills an empty
// via.
AdminAnswer<std::string> rpc_client_knock(AdminClient client, std::string target,
                                          AdminOptText reason, AdminTexts via) {
  return answer_of<std::string>(std::move(client), room_admin::knock, std::move(target),
                                std::move(reason), std::move(via));
}

NullOutcome rpc_client_report_event(AdminClient client, std::string room_id, std::string event_id,
                                    AdminOptText reason) {
  return null_of(std::move(client), room_admin::report_event, std::move(room_id),
                 std::move(event_id), std::move(reason));
}

// The reason is a required text here, while rpc_client_report_event takes an optional one. An
// empty reason is still passed on.
NullOutcome rpc_client_report_room(AdminClient client, std::string room_id, std::string reason) {
  return null_of(std::move(client), room_admin::report_room, std::move(room_id), std::move(reason));
}

AdminAnswer<AdminTexts> rpc_client_recent_user_messages(AdminClient client, std::string room_id,
                                                        std::string user_id) {
  return answer_of<AdminTexts>(std::move(client), room_admin::recent_user_messages,
                               std::move(room_id), std::move(user_id));
}

// The whole list goes to one operation and has one outcome: null or a single error, with no
// separate result for each event.
NullOutcome rpc_client_redact_events(AdminClient client, std::string room_id, AdminTexts event_ids,
                                     AdminOptText reason) {
  return null_of(std::move(client), room_admin::redact_events, std::move(room_id),
                 std::move(event_ids), std::move(reason));
}

// With no further arguments the pack is empty and the operation is called with the SDK client
// alone.
AdminAnswer<records::ServerCapabilities> rpc_client_server_capabilities(AdminClient client) {
  return answer_of<records::ServerCapabilities>(std::move(client), room_admin::server_capabilities);
}

AdminAnswer<records::ServerFeatures> rpc_client_server_features(AdminClient client) {
  return answer_of<records::ServerFeatures>(std::move(client), room_admin::server_features);
}

AdminAnswer<std::vector<records::Widget>> rpc_client_widgets(AdminClient client,
                                                             std::string room_id) {
  return answer_of<std::vector<records::Widget>>(std::move(client), widgets::room_widgets,
                                                 std::move(room_id));
}

// id is optional here and the answer is a text, whereas rpc_client_remove_widget needs an id and
// answers null.
AdminAnswer<std::string> rpc_client_set_widget(AdminClient client, std::string room_id,
                                               AdminOptText id, std::string name, std::string url) {
  return answer_of<std::string>(std::move(client), widgets::set_widget, std::move(room_id),
                                std::move(id), std::move(name), std::move(url));
}

NullOutcome rpc_client_remove_widget(AdminClient client, std::string room_id, std::string id) {
  return null_of(std::move(client), widgets::remove_widget, std::move(room_id), std::move(id));
}

// The caller hands over the widget record itself, so no lookup by id happens here. theme and
// language are neighbouring strings, and their order must match the operation's.
AdminAnswer<std::string> rpc_client_widget_url(AdminClient client, std::string room_id,
                                               records::Widget widget, std::string theme,
                                               std::string language) {
  return answer_of<std::string>(std::move(client), widgets::widget_url, std::move(room_id),
                                std::move(widget), std::move(theme), std::move(language));
}

}  // namespace halvorsine::rpc
