/*
 * Folds edits, reactions, redactions, thread replies and poll votes into lookups by target event.
 * relations_of makes two passes over the loaded and then the pending events: the first indexes ids
 * and redactions, the second sorts the surviving events by relation. Votes are collected apart and
 * joined to their polls at the end by count_votes. The result points into both input vectors, so
 * they must stay alive and unchanged while it is used.
 */
#include "sdk/timeline/event_relations.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

std::optional<std::string> text_of(const json& block) {
  if (auto text = string_member(block, "org.matrix.msc1767.text"))
    return text;
  if (auto text = string_member(block, "body"))
    return text;
  return string_at(block, "/m.text/0/body");
}

std::optional<PollResults> poll_of(const json& start) {
  const auto* poll = value_at(start, "/content/org.matrix.msc3381.poll.start");
  if (!poll || !poll->is_object())
    return std::nullopt;
  PollResults results;
  if (const auto* question = member_of(*poll, "question"))
    results.question = text_of(*question).value_or("");
  results.kind = string_member(*poll, "kind").value_or("org.matrix.msc3381.poll.disclosed");
  // A limit of 0 is raised to 1, so a vote always keeps at least one choice; without the field the
  // default of PollResults stands.
  if (auto max = unsigned_member(*poll, "max_selections"))
    results.max_selections = std::max<std::uint64_t>(*max, 1);
  if (const auto* answers = member_of(*poll, "answers"); answers && answers->is_array()) {
    for (const auto& answer : *answers) {
      // An answer without an id is left out, since votes name answers by id.
      auto id = string_member(answer, "id");
      if (id)
        results.answers.push_back({*id, text_of(answer).value_or(""), {}});
    }
  }
  return results;
}

struct PollVotes {
  // The latest choice of each voter, in the order voters first voted.
  std::vector<std::string> voters;
  // Each name in `voters` has an entry here, because relations_of adds both in the same step; the
  // at() in count_votes depends on it.
  std::map<std::string, std::vector<std::string>> choices;
  std::optional<std::uint64_t> ended_at;
};

void count_votes(PollResults& results, const PollVotes& votes) {
  for (auto& answer : results.answers) {
    for (const auto& voter : votes.voters) {
      const auto& chosen = votes.choices.at(voter);
      // Asks only whether the answer is among the choices, so a vote listing ["a", "a"] counts
      // once for "a", and choices that name no answer count nowhere.
      if (std::find(chosen.begin(), chosen.end(), answer.id) != chosen.end())
        answer.voters.push_back(voter);
    }
  }
  results.ended = votes.ended_at.has_value();
}

void add_reaction(std::vector<Reaction>& reactions, const std::string& key,
                  const std::string& sender) {
  auto found = std::find_if(reactions.begin(), reactions.end(),
                            [&](const Reaction& r) { return r.key == key; });
  // One sender counts once for each key: "a" from @x, @y and again @x gives one reaction with two
  // senders, in order of arrival.
  if (found == reactions.end()) {
    reactions.push_back({key, {sender}});
  } else if (std::find(found->senders.begin(), found->senders.end(), sender) ==
             found->senders.end()) {
    found->senders.push_back(sender);
  }
}

}  // namespace

EventRelations relations_of(const std::vector<ParsedEvent>& loaded,
                            const std::vector<ParsedEvent>& pending) {
  EventRelations out;
  std::vector<const ParsedEvent*> all;
  all.reserve(loaded.size() + pending.size());
  for (const auto& event : loaded)
    all.push_back(&event);
  for (const auto& event : pending)
    all.push_back(&event);
  std::map<std::string, const ParsedEvent*, std::less<>> by_id;
  for (const ParsedEvent* each : all) {
    const ParsedEvent& event = *each;
    // emplace keeps the first event when an id occurs twice, so a loaded event wins over a pending
    // one of the same id.
    by_id.emplace(event.event_id, &event);
    out.event_ids.insert(event.event_id);
    if (auto txn = string_at(*event.json, "/unsigned/transaction_id"))
      out.transaction_ids.insert(*txn);
    if (string_member(*event.json, "type") == "m.room.redaction") {
      if (auto target = redacted_event_id(*event.json))
        out.redacted_by.emplace(*target, &event);
    }
  }
  // Relies on redacted_by being complete, which is why redactions get a pass of their own: a
  // redaction normally comes after the event it removes.
  const auto removed = [&](const ParsedEvent& event) {
    return is_redacted(*event.json) || out.redacted_by.contains(event.event_id);
  };
  std::map<std::string, PollVotes> votes;
  for (const ParsedEvent* each : all) {
    const ParsedEvent& event = *each;
    const json& e = *event.json;
    if (removed(event) || is_state_event(e))
      continue;
    const auto type = string_member(e, "type").value_or("");
    if (type == kUnstablePollStart) {
      if (auto poll = poll_of(e))
        out.polls.emplace(event.event_id, std::move(*poll));
      continue;
    }
    const auto relation = relation_of(e);
    if (!relation)
      continue;
    const auto sender = string_member(e, "sender").value_or("");
    if (relation->rel_type == "m.replace") {
      // An edit needs its target among the events to compare senders, so one for an event outside
      // them is dropped. Reactions and thread replies are kept without that check. Plain
      // assignment below lets the later of two edits win.
      const auto target = by_id.find(relation->event_id);
      if (target != by_id.end() &&
          string_member(*target->second->json, "sender") == std::optional(sender) &&
          value_at(e, "/content/m.new_content"))
        out.latest_edit[relation->event_id] = &event;
    } else if (relation->rel_type == "m.annotation" && type == "m.reaction" && relation->key) {
      add_reaction(out.reactions[relation->event_id], *relation->key, sender);
    } else if (relation->rel_type == "m.thread" && !relation->event_id.empty()) {
      out.thread_replies[relation->event_id].push_back(&event);
    } else if (relation->rel_type == "m.reference" && type == kUnstablePollResponse) {
      auto& poll = votes[relation->event_id];
      // Once an accepted end has been read, further votes for that poll are ignored.
      if (poll.ended_at)
        continue;
      std::vector<std::string> chosen;
      if (const auto* answers = value_at(e, "/content/org.matrix.msc3381.poll.response/answers");
          answers && answers->is_array()) {
        for (const auto& answer : *answers)
          if (answer.is_string())
            chosen.push_back(answer.get<std::string>());
      }
      // Has to come before the assignment, which creates the entry. A second vote replaces the
      // choices but keeps the voter's place, and one with no answers withdraws the earlier vote.
      if (!poll.choices.contains(sender))
        poll.voters.push_back(sender);
      poll.choices[sender] = std::move(chosen);
    } else if (relation->rel_type == "m.reference" && type == kUnstablePollEnd) {
      // Only the sender of the poll start can end it, and the start must be among the events. A
      // missing timestamp is stored as 0, so the poll still counts as ended.
      const auto start = by_id.find(relation->event_id);
      if (start != by_id.end() &&
          string_member(*start->second->json, "sender") == std::optional(sender))
        votes[relation->event_id].ended_at = unsigned_member(e, "origin_server_ts").value_or(0);
    }
  }
  // Done after the pass, when the votes are complete. Votes for a poll that is not among the
  // events are dropped here, and a poll without votes or an end stays as poll_of made it.
  for (auto& [start, results] : out.polls) {
    if (const auto found = votes.find(start); found != votes.end()) {
      // Votes beyond the poll's limit keep only the first choices.
      for (auto& [voter, chosen] : found->second.choices)
        if (chosen.size() > results.max_selections)
          chosen.resize(results.max_selections);
      // Counts after the trimming: with a limit of 1, a vote for ["a", "b"] adds its voter to "a"
      // only.
      count_votes(results, found->second);
    }
  }
  return out;
}

}  // namespace halvorsine::sdk::timeline
