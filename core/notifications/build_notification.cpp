/*
 * Turns one room event into a notification record or into none. The event is parsed and put
 * through checks that need no store, then the room's facts are read through run_blocking, and the
 * push rules are evaluated unless the caller brought the actions. A silent outcome gets a second
 * chance as a reply to the own user, which costs the one network fetch here. Only an event that
 * passes has its sender's display name looked up and its record filled. This order keeps the
 * slower steps for events that still need them.
 */
#include "core/notifications/build_notification.hpp"

#include <nlohmann/json.hpp>

#include "core/notifications/event_timestamp.hpp"
#include "core/notifications/reply_target.hpp"
#include "core/room_list/room_services.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/ids/user_id.hpp"
#include "sdk/push/default_push_rules.hpp"
#include "sdk/push/push_evaluator.hpp"
#include "sdk/room_list/display_name.hpp"
#include "sdk/room_list/room_list_service.hpp"
#include "sdk/send_queue/related_events.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::notifications {
namespace {

using nlohmann::json;

// The pointer refers into `value`, so it must not outlive it. Null stands for a value that is no
// object, a missing key and a member that is not text, which lets callers pass unchecked JSON.
const std::string* string_member(const json& value, const char* key) {
  if (!value.is_object())
    return nullptr;
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                    : nullptr;
}

// Actions may also be objects, such as tweaks; these never equal the string and are passed over.
// An empty list does not notify.
bool actions_notify(const json& actions) {
  for (const auto& action : actions)
    if (action == "notify")
      return true;
  return false;
}

// The account's rules as the store holds them; the standard's defaults when it holds none.
sdk::push::PushRuleSet rules_of(sdk::rooms::RoomStore& store, std::string_view own_user_id) {
  auto stored = store.account_data("m.push_rules");
  if (stored && *stored)
    return sdk::push::push_rules_from_event(**stored);
  // A failed read gives an empty rule set, not the defaults: those are for a store that answered
  // and holds no rules.
  if (!stored)
    return {};
  return sdk::push::push_rules_from_content(
      json{{"global", sdk::push::default_push_rules(own_user_id)}});
}

std::optional<RoomFacts> read_room_facts(sdk::rooms::RoomStore& store, const std::string& room_id,
                                         const std::string& own_user_id) {
  const auto info = store.room(room_id);
  if (!info)
    return std::nullopt;
  RoomFacts facts;
  facts.room_id = room_id;
  facts.room_name = sdk::room_list::room_display_name(*info, own_user_id);
  facts.is_direct = !info->direct_targets.empty();
  // The facts are still returned without a context, because a caller that brings its own push
  // actions does not need one.
  if (auto context = sdk::room_list::room_push_context(store, *info, own_user_id))
    facts.context = std::move(*context);
  facts.rules = rules_of(store, own_user_id);
  return facts;
}

std::optional<std::string> member_display_name(sdk::rooms::RoomStore& store,
                                               const std::string& room_id,
                                               const std::string& user_id) {
  auto member = store.state_event(room_id, "m.room.member", user_id);
  if (!member || !*member)
    return std::nullopt;
  // Parsing without exceptions yields a discarded value for bad text, which is no object and so
  // ends as no name.
  const auto event = json::parse(**member, nullptr, false);
  const auto content = event.is_object() ? event.find("content") : event.end();
  if (content == event.end())
    return std::nullopt;
  const auto* name = string_member(*content, "displayname");
  return name ? std::optional<std::string>(*name) : std::nullopt;
}

}  // namespace

bool is_notification_candidate(const json& event, std::string_view own_user_id,
                               std::uint64_t cutoff) {
  const auto* type = string_member(event, "type");
  if (!type || *type != "m.room.message")
    return false;
  const auto* sender = string_member(event, "sender");
  if (!sender || *sender == own_user_id)
    return false;
  // An event stamped exactly at the cutoff passes.
  if (event_timestamp(event) < cutoff)
    return false;
  // Only presence is checked, so that the later `at("content")` cannot throw. A content that is no
  // object is handled by string_member, which finds nothing in it.
  return event.contains("content");
}

// With rule id "!r:hs", enabled and with empty actions, the room "!r:hs" is muted; the same rule
// with "notify" among its actions does not mute it.
bool muted_by_room_rule(const sdk::push::PushRuleSet& rules, std::string_view room_id) {
  for (const auto& rule : rules.rules) {
    if (rule.kind == sdk::push::RuleKind::override_rule && rule.rule_id == room_id &&
        rule.enabled && !actions_notify(*rule.actions))
      return true;
  }
  return false;
}

std::optional<records::Notification> notification_record(const json& event, const RoomFacts& room,
                                                         std::optional<std::string> sender_name,
                                                         bool highlight, bool sound) {
  const json& content = event.at("content");
  const auto* formatted = string_member(content, "formatted_body");
  // The marker anywhere in the formatted text withholds the whole plain body, not just the hidden
  // part, since the plain body may spell the spoiler out.
  const bool spoiler = formatted && formatted->find("data-mx-spoiler") != std::string::npos;
  const auto* sender = string_member(event, "sender");
  const auto* event_id = string_member(event, "event_id");
  // The candidate check only made sure that the sender is text and not the own user; here it must
  // also parse as a user id.
  if (!sender || !sdk::ids::parse_user_id(*sender) || !event_id)
    return std::nullopt;
  records::Notification record;
  record.room_id = room.room_id;
  record.room_name = room.room_name;
  record.event_id = *event_id;
  record.sender = *sender;
  record.sender_name = std::move(sender_name);
  // A missing or non-text body also ends up empty, so `spoiler` is what tells the two cases apart.
  if (!spoiler) {
    const auto* body = string_member(content, "body");
    record.body = body ? *body : std::string();
  }
  record.spoiler = spoiler;
  record.highlight = highlight;
  record.sound = sound;
  record.is_direct = room.is_direct;
  return record;
}

boost::asio::awaitable<std::optional<records::Notification>> build_notification(
    std::shared_ptr<client::ClientState> state, std::optional<sdk::push::PushActions> actions,
    std::string room_id, std::string event_json, std::string own_user_id, std::uint64_t cutoff) {
  // Unparsable text becomes a discarded value, which the candidate check turns down because it has
  // no type.
  const auto event = json::parse(event_json, nullptr, false);
  if (!is_notification_candidate(event, own_user_id, cutoff))
    co_return std::nullopt;
  // The store is taken for each read only: a judgement must not keep it open after sign-out.
  auto read_facts = [&]() -> std::optional<RoomFacts> {
    const auto store = room_list::client_room_store(*state);
    return store ? read_room_facts(**store, room_id, own_user_id) : std::nullopt;
  };
  const auto facts = co_await sdk::client::run_blocking(read_facts);
  if (!facts)
    co_return std::nullopt;
  // Actions given by the caller win over the stored rules. With neither actions nor a context
  // there is nothing to judge by, and the event is dropped.
  if (!actions && facts->context)
    actions = sdk::push::evaluate_push_rules(facts->rules, *facts->context, event);
  if (!actions)
    co_return std::nullopt;
  bool highlight = actions->highlight;
  bool sound = actions->sound.has_value();
  if (!actions->notify) {
    // A reply to one of the user's own messages notifies although the rules keep it silent.
    const auto target = reply_target_event_id(event.at("content"));
    // Checked before the fetch, so a silent message that is no reply causes no network request.
    if (!target)
      co_return std::nullopt;
    const auto replied =
        co_await sdk::send_queue::fetch_room_event(state->client->api(), room_id, *target);
    if (!replied)
      co_return std::nullopt;
    const auto* replied_sender = string_member(*replied, "sender");
    // Muting outranks the reply exception. The facts' rules are consulted here even when the
    // caller supplied the actions.
    if (!replied_sender || *replied_sender != own_user_id ||
        muted_by_room_rule(facts->rules, room_id))
      co_return std::nullopt;
    // Both flags replace what the rules said, so a reply to the own user is loud whatever tweaks
    // were set.
    highlight = true;
    sound = true;
  }
  // A name that cannot be read stays empty and does not hold back the notification.
  std::optional<std::string> sender_name;
  if (const auto* sender = string_member(event, "sender")) {
    const std::string sender_id = *sender;
    auto read_name = [&]() -> std::optional<std::string> {
      const auto store = room_list::client_room_store(*state);
      return store ? member_display_name(**store, room_id, sender_id) : std::nullopt;
    };
    sender_name = co_await sdk::client::run_blocking(read_name);
  }
  co_return notification_record(event, *facts, std::move(sender_name), highlight, sound);
}

}  // namespace halvorsine::notifications
