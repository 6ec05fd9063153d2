/*
 * Sends what the own user does in a call (reactions, a repeated ring, a raised or lowered hand)
 * and turns room events into call events. The sending functions need the id of the own membership
 * event from the shared session state and send nothing without it. They copy state out under a
 * short lock, make the request, and lock again to store a result. In the other direction, an event
 * is matched to a member by related id and sender, and a map of raised hands lets a later
 * redaction be traced back to its member.
 */
#include "core/calls/call_session_actions.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/calls/ring_notification.hpp"
#include "core/room_admin/raw_room_events.hpp"
#include "core/room_admin/reports_and_redaction.hpp"
#include "core/timeline/json_readers.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::CallEvent;
using records::JsonValue;

// Returns a copy, so callers can go on to a request without holding the state lock.
std::optional<std::string> own_membership_event_id(const CallSession& session) {
  return session.with_state([](CallSessionState& state) { return state.own_membership_event_id; });
}

}  // namespace

awaitable<Expected<Unit, rpc::CoreError>> send_call_reaction(const CallSession& session,
                                                             std::string emoji, std::string name) {
  const auto membership = own_membership_event_id(session);
  // This counts as success, so the caller cannot tell from the answer that nothing was sent.
  if (!membership)
    co_return Unit{};
  const JsonValue content = {
      {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", *membership}}},
      {"emoji", std::move(emoji)},
      {"name", std::move(name)}};
  auto sent = co_await room_admin::send_room_event(*session.client(), session.room_id(),
                                                   std::string(kCallReactionType), content);
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return Unit{};
}

awaitable<Expected<bool, rpc::CoreError>> ring_again(const CallSession& session) {
  const auto& facts = session.facts();
  const OwnIds own{facts.user_id, facts.device_id};
  auto members = co_await call_members(session.client(), facts.room_id, own);
  if (!members)
    co_return unexpected(std::move(members.error()));
  // Own devices do not count: with two of them in the call it still rings, while a single member
  // with another user id stops it.
  if (std::any_of(members->begin(), members->end(),
                  [&](const auto& member) { return member.user_id != facts.user_id; }))
    co_return false;
  const auto membership = own_membership_event_id(session);
  if (!membership)
    co_return false;
  auto rang = co_await send_ring_notification(session, *membership);
  if (!rang)
    co_return unexpected(std::move(rang.error()));
  co_return true;
}

awaitable<Expected<Unit, rpc::CoreError>> set_hand_raised(const CallSession& session, bool raised) {
  // Both ids are read under one lock, so they belong to the same moment.
  const auto [membership, hand] = session.with_state([](CallSessionState& state) {
    return std::pair(state.own_membership_event_id, state.hand_raise_event_id);
  });
  if (!membership)
    co_return Unit{};
  if (raised) {
    if (hand)
      co_return Unit{};
    const JsonValue content = {{"m.relates_to",
                                {{"rel_type", "m.annotation"},
                                 {"event_id", *membership},
                                 {"key", std::string(kRaisedHandKey)}}}};
    auto sent = co_await room_admin::send_room_event(*session.client(), session.room_id(),
                                                     "m.reaction", content);
    if (!sent)
      co_return unexpected(std::move(sent.error()));
    // Stored only once the send has succeeded, so after a failure the hand still counts as lowered
    // and raising it again sends a new reaction.
    session.with_state([&](CallSessionState& state) { state.hand_raise_event_id = *sent; });
    co_return Unit{};
  }
  if (!hand)
    co_return Unit{};
  // Forgotten before the request, so a second lowering that comes in meanwhile finds no hand and
  // sends no second redaction.
  session.with_state([](CallSessionState& state) { state.hand_raise_event_id.reset(); });
  std::vector<std::string> redacted = {*hand};
  co_return co_await room_admin::redact_events(session.client(), session.room_id(),
                                               std::move(redacted), std::nullopt);
}

std::optional<CallEvent> read_call_reaction(const JsonValue& event, const CallMembers& members,
                                            RaisedHands& raised_hands) {
  const auto type = timeline::json_string_at(event, "/type");
  if (!type)
    return std::nullopt;
  // Handled before the relation check below, because a redaction names its target in redacts and
  // would be dropped there for lacking a related event.
  if (*type == "m.room.redaction") {
    auto redacted = timeline::json_string_at(event, "/redacts");
    // Room versions from 11 on carry redacts inside content, older ones at the top level.
    if (!redacted)
      redacted = timeline::json_string_at(event, "/content/redacts");
    const auto found = redacted ? raised_hands.find(*redacted) : raised_hands.end();
    if (found == raised_hands.end())
      return std::nullopt;
    // Built before the erase, which destroys the entry that found points to.
    CallEvent lowered{CallEvent::HandRaised{found->second, false}};
    raised_hands.erase(found);
    return lowered;
  }
  const auto related = timeline::json_string_at(event, "/content/m.relates_to/event_id");
  const auto sender = timeline::json_string_at(event, "/sender");
  if (!related || !sender)
    return std::nullopt;
  const auto member = std::find_if(members.begin(), members.end(), [&](const auto& candidate) {
    // Both must match: a reaction sent by B to A's membership event yields nothing, so one user
    // cannot raise another's hand.
    return candidate.membership_event_id == related && candidate.user_id == *sender;
  });
  if (member == members.end())
    return std::nullopt;
  if (*type == kCallReactionType) {
    const auto emoji = timeline::json_string_at(event, "/content/emoji");
    if (!emoji)
      return std::nullopt;
    return CallEvent{CallEvent::Reaction{member->identity, *emoji}};
  }
  if (*type != "m.reaction")
    return std::nullopt;
  const auto key = timeline::json_string_at(event, "/content/m.relates_to/key");
  const auto event_id = timeline::json_string_at(event, "/event_id");
  // U+1F590, with or without a variation selector.
  if (!key || !key->starts_with("\U0001F590") || !event_id)
    return std::nullopt;
  // Keyed by the reaction's own event id, because that is what a redaction names: reaction R from
  // A stores R with A's identity, and a redaction of R then reports A's hand as lowered.
  raised_hands[*event_id] = member->identity;
  return CallEvent{CallEvent::HandRaised{member->identity, true}};
}

}  // namespace halvorsine::calls
