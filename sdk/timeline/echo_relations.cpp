/*
 * Turns the echoes of reactions, redactions and edits into events, so that the code reading loaded
 * events can read them too. pending_relation_events picks the echoes with is_pending_relation,
 * drops those returned_transactions finds among the loaded events, and has event_of build the
 * rest. find_own_reaction searches the loaded events first and then these built ones. The "txn:"
 * prefix that event_of puts on an unsent echo's id is what find_own_reaction later strips, so the
 * two must change together.
 */
#include "sdk/timeline/echo_relations.hpp"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

bool is_edit(const json& content) {
  return string_at(content, "/m.relates_to/rel_type") == std::optional<std::string>("m.replace");
}

// Which of `echoes` the loaded events already hold (the server's copy came back). One pass
// over the events, looking each up among the few echoes.
std::set<std::string, std::less<>> returned_transactions(
    const std::vector<ParsedEvent>& events, const std::vector<send_queue::LocalEcho>& echoes) {
  // An echo counts as returned by either of two signs: a loaded event has the event id the echo
  // was given, or it carries the echo's transaction id in its unsigned data. The first needs an
  // echo that already knows its event id.
  std::set<std::string, std::less<>> transactions;
  std::map<std::string, std::string, std::less<>> by_event_id;
  for (const auto& echo : echoes) {
    transactions.insert(echo.transaction_id);
    if (echo.event_id)
      by_event_id.emplace(*echo.event_id, echo.transaction_id);
  }
  std::set<std::string, std::less<>> returned;
  for (const auto& event : events) {
    if (const auto found = by_event_id.find(event.event_id); found != by_event_id.end())
      returned.insert(found->second);
    if (const auto* txn = value_at(*event.json, "/unsigned/transaction_id");
        txn && txn->is_string() && transactions.contains(txn->get_ref<const std::string&>()))
      returned.insert(txn->get<std::string>());
  }
  return returned;
}

ParsedEvent event_of(const send_queue::LocalEcho& echo, const std::optional<std::string>& own) {
  // With exceptions off, unparsable text gives a discarded value; like any other non-object it
  // becomes {}, so the contains and lookup below work on an object.
  json content = json::parse(echo.content, nullptr, false);
  if (!content.is_object())
    content = json::object();
  std::string id = echo.event_id.value_or("txn:" + echo.transaction_id);
  // A missing own user gives the sender "", and a queue time of zero or below gives the timestamp
  // 0.
  json event = {{"type", echo.event_type},
                {"sender", own.value_or("")},
                {"event_id", id},
                {"origin_server_ts", echo.queued_at_ms > 0 ? echo.queued_at_ms : 0},
                {"content", content}};
  // Old room versions name the redacted event at the top level; the readers take either.
  if (echo.event_type == "m.room.redaction" && content.contains("redacts"))
    event["redacts"] = content["redacts"];
  return ParsedEvent{std::move(id), SharedText(echo.content),
                     std::make_shared<const json>(std::move(event))};
}

bool annotates(const json& event, std::string_view event_id, std::string_view key) {
  if (string_member(event, "type") != std::optional<std::string>("m.reaction"))
    return false;
  const auto relation = relation_of(event);
  return relation && relation->rel_type == "m.annotation" && relation->event_id == event_id &&
         relation->key == std::optional<std::string>(std::string(key));
}

}  // namespace

bool is_pending_relation(const send_queue::LocalEcho& echo) {
  // Checked first, so a failed echo is refused whatever its type. The content is parsed only for
  // the remaining types, where an edit can't be told by type alone.
  if (echo.state == send_queue::SendState::failed)
    return false;
  if (echo.event_type == "m.reaction" || echo.event_type == "m.room.redaction")
    return true;
  return is_edit(json::parse(echo.content, nullptr, false));
}

std::vector<ParsedEvent> pending_relation_events(const ItemSources& sources) {
  std::vector<ParsedEvent> events;
  std::vector<send_queue::LocalEcho> pending;
  for (const auto& echo : sources.echoes)
    if (is_pending_relation(echo))
      pending.push_back(echo);
  // Spares the pass over the loaded events when there is nothing to match.
  if (pending.empty())
    return events;
  const auto returned = returned_transactions(sources.events, pending);
  for (const auto& echo : pending)
    if (!returned.contains(echo.transaction_id))
      events.push_back(event_of(echo, sources.own_user_id));
  return events;
}

std::optional<OwnReaction> find_own_reaction(const ItemSources& sources, std::string_view event_id,
                                             std::string_view key) {
  // Needed for the sender comparison below: two empty optionals compare equal, so without a known
  // user an event lacking a sender would pass as the user's own.
  if (!sources.own_user_id)
    return std::nullopt;
  const auto pending = pending_relation_events(sources);
  // Redactions are gathered from both lists before the search, since a redaction usually follows
  // the reaction it removes. With "$r1" loaded and a pending redaction of "$r1", the set holds
  // "$r1" and the reaction is passed over.
  std::set<std::string, std::less<>> removed;
  const auto note_redactions = [&](const std::vector<ParsedEvent>& events) {
    for (const auto& event : events)
      if (string_member(*event.json, "type") == std::optional<std::string>("m.room.redaction"))
        if (auto target = redacted_event_id(*event.json))
          removed.insert(*target);
  };
  note_redactions(sources.events);
  note_redactions(pending);
  const auto own = [&](const ParsedEvent& event) {
    return string_member(*event.json, "sender") == sources.own_user_id &&
           !is_redacted(*event.json) && !removed.contains(event.event_id) &&
           annotates(*event.json, event_id, key);
  };
  for (const auto& event : sources.events)
    if (own(event))
      return OwnReaction{event.event_id, std::nullopt};
  for (const auto& event : pending) {
    if (!own(event))
      continue;
    // "txn:t9" has no event id yet, so the four characters of the prefix go and "t9" is returned
    // as the transaction id. An echo that has its event id is returned by that instead.
    if (event.event_id.starts_with("txn:"))
      return OwnReaction{std::nullopt, event.event_id.substr(4)};
    return OwnReaction{event.event_id, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace halvorsine::sdk::timeline
