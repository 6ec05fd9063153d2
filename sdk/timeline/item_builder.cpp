#include "sdk/timeline/item_builder.hpp"

#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/timeline/echo_relations.hpp"
#include "sdk/timeline/event_content.hpp"
#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/event_relations.hpp"
#include "sdk/timeline/json_fields.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

bool is_message_like(const EventContent& content) {
  switch (content.kind) {
    case ContentKind::message:
    case ContentKind::sticker:
    case ContentKind::poll:
    case ContentKind::redacted:
    case ContentKind::unable_to_decrypt:
    case ContentKind::other_message_like:
      return true;
    default:
      return false;
  }
}

SenderProfile profile_of(const ItemSources& sources, const std::string& user_id) {
  const auto found = sources.profiles.find(user_id);
  return found == sources.profiles.end() ? SenderProfile{} : found->second;
}

// The start of the local day that `ms` falls on, in milliseconds since the Unix epoch.
std::uint64_t day_start(std::uint64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  const std::time_t start = std::mktime(&local);
  return start < 0 ? 0 : static_cast<std::uint64_t>(start) * 1000;
}

class Builder {
 public:
  Builder(const ItemSources& sources, const ItemSelection& selection)
      : sources_(sources),
        selection_(selection),
        pending_(pending_relation_events(sources)),
        relations_(relations_of(sources.events, pending_)) {
    for (std::size_t i = 0; i < sources.events.size(); ++i)
      index_.emplace(sources.events[i].event_id, i);
  }

  std::vector<TimelineItem> build() {
    std::vector<EventItem> remote;
    std::vector<std::size_t> remote_index;  // each remote item's place in the events
    for (std::size_t i = 0; i < sources_.events.size(); ++i) {
      if (!selected(sources_.events[i]))
        continue;
      remote.push_back(remote_item(sources_.events[i]));
      remote_index.push_back(i);
    }
    attach_receipts(remote, remote_index);
    std::vector<EventItem> echoes = local_items();
    return with_virtual_items(std::move(remote), std::move(echoes));
  }

 private:
  bool selected(const ParsedEvent& event) const {
    const json& e = *event.json;
    const auto relation = relation_of(e);
    const bool thread_reply = relation && relation->rel_type == "m.thread";
    if (selection_.thread_root) {
      const bool in_thread = event.event_id == *selection_.thread_root ||
                             (thread_reply && relation->event_id == *selection_.thread_root);
      if (!in_thread)
        return false;
    } else if (selection_.hide_thread_replies && thread_reply) {
      return false;
    }
    if (relations_.redacted_by.contains(event.event_id) && !is_state_event(e)) {
      const auto type = string_member(e, "type");
      if (type == "m.reaction" || type == "m.room.redaction")
        return false;
      return true;  // a message redacted since it was loaded stays, as redacted
    }
    return !selection_.filter || selection_.filter(e);
  }

  // The event as it stands after a redaction the loaded events hold.
  json redacted_copy(const json& event, const ParsedEvent& redaction) const {
    json copy = event;
    copy["content"] = json::object();
    copy["unsigned"]["redacted_because"] = *redaction.json;
    return copy;
  }

  EventItem remote_item(const ParsedEvent& event) const {
    EventItem item;
    item.id = event.event_id;
    item.event_id = event.event_id;
    item.original_json = event.text;
    const json* source = event.json.get();
    json redacted;
    if (const auto by = relations_.redacted_by.find(event.event_id);
        by != relations_.redacted_by.end() && !is_redacted(*source) && !is_state_event(*source)) {
      redacted = redacted_copy(*source, *by->second);
      source = &redacted;
      item.original_json = redacted.dump();
    }
    item.sender = string_member(*source, "sender").value_or("");
    item.profile = profile_of(sources_, item.sender);
    item.timestamp = unsigned_member(*source, "origin_server_ts").value_or(0);
    item.is_own = sources_.own_user_id && *sources_.own_user_id == item.sender;

    const ParsedEvent* edit = nullptr;
    if (const auto found = relations_.latest_edit.find(event.event_id);
        found != relations_.latest_edit.end() && !is_redacted(*source))
      edit = found->second;
    std::optional<PollResults> poll;
    if (const auto found = relations_.polls.find(event.event_id); found != relations_.polls.end())
      poll = found->second;
    item.content = content_of_event(*source, edit ? edit->json.get() : nullptr, poll);
    if (edit && item.content.kind == ContentKind::message) {
      item.edited = true;
      item.latest_edit_json = edit->text;
    }
    item.is_editable = item.is_own && item.content.kind == ContentKind::message;
    if (is_message_like(item.content)) {
      if (const auto found = relations_.reactions.find(event.event_id);
          found != relations_.reactions.end() && item.content.kind != ContentKind::redacted)
        item.reactions = found->second;
      add_relations(item, *source);
      item.thread = thread_summary(event);
    }
    return item;
  }

  void add_relations(EventItem& item, const json& event) const {
    const auto relation = relation_of(event);
    if (!relation)
      return;
    if (relation->rel_type == "m.thread" && !relation->event_id.empty())
      item.thread_root = relation->event_id;
    if (relation->in_reply_to && !relation->is_falling_back)
      item.reply = reply_details(*relation->in_reply_to);
  }

  ReplyDetails reply_details(const std::string& replied_to) const {
    if (const auto found = index_.find(replied_to); found != index_.end()) {
      const ParsedEvent& event = sources_.events[found->second];
      return loaded_reply(event);
    }
    if (const auto fetched = sources_.replies.find(replied_to); fetched != sources_.replies.end())
      return fetched->second;
    return ReplyDetails{replied_to, ReplyDetails::State::not_loaded, std::nullopt};
  }

  ReplyDetails loaded_reply(const ParsedEvent& event) const {
    RepliedToEvent replied;
    replied.sender = string_member(*event.json, "sender").value_or("");
    replied.profile = profile_of(sources_, replied.sender);
    const ParsedEvent* edit = nullptr;
    if (const auto found = relations_.latest_edit.find(event.event_id);
        found != relations_.latest_edit.end())
      edit = found->second;
    replied.content =
        content_of_event(*event.json, edit ? edit->json.get() : nullptr, std::nullopt);
    return ReplyDetails{event.event_id, ReplyDetails::State::loaded, std::move(replied)};
  }

  std::optional<ThreadSummary> thread_summary(const ParsedEvent& root) const {
    const json* bundled = value_at(*root.json, "/unsigned/m.relations/m.thread");
    const auto replies = relations_.thread_replies.find(root.event_id);
    const bool has_replies = replies != relations_.thread_replies.end() && !replies->second.empty();
    if (!bundled && !has_replies)
      return std::nullopt;
    ThreadSummary summary;
    std::uint64_t count = bundled ? unsigned_member(*bundled, "count").value_or(0) : 0;
    if (has_replies)
      count = std::max<std::uint64_t>(count, replies->second.size());
    summary.replies = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
    const json* latest = nullptr;
    if (has_replies)
      latest = replies->second.back()->json.get();
    else if (const auto* bundled_latest = member_of(*bundled, "latest_event");
             bundled_latest && bundled_latest->is_object())
      latest = bundled_latest;
    if (latest) {
      ThreadLatest newest;
      newest.event_id = string_member(*latest, "event_id").value_or("");
      newest.sender = string_member(*latest, "sender").value_or("");
      newest.profile = profile_of(sources_, newest.sender);
      newest.timestamp = unsigned_member(*latest, "origin_server_ts").value_or(0);
      const ParsedEvent* edit = nullptr;
      if (const auto found = relations_.latest_edit.find(newest.event_id);
          found != relations_.latest_edit.end())
        edit = found->second;
      newest.content = content_of_event(*latest, edit ? edit->json.get() : nullptr, std::nullopt);
      summary.latest = std::move(newest);
    }
    return summary;
  }

  // Each user's newest receipt goes on the last shown event at or before the event it names.
  void attach_receipts(std::vector<EventItem>& remote,
                       const std::vector<std::size_t>& remote_index) const {
    std::map<std::string, std::pair<std::size_t, std::optional<std::uint64_t>>> newest;
    for (const auto& receipt : sources_.receipts) {
      if (receipt.receipt_type != "m.read" && receipt.receipt_type != "m.read.private")
        continue;
      const auto found = index_.find(receipt.event_id);
      if (found == index_.end())
        continue;
      auto& best = newest[receipt.user_id];
      if (!newest.contains(receipt.user_id) || found->second >= best.first)
        best = {found->second, receipt.ts};
    }
    for (const auto& [user, at] : newest) {
      auto place = std::upper_bound(remote_index.begin(), remote_index.end(), at.first);
      if (place == remote_index.begin())
        continue;
      remote[static_cast<std::size_t>(place - remote_index.begin()) - 1].receipts.push_back(
          {user, at.second});
    }
  }

  // Echoes follow the thread rules of remote events.
  bool echo_selected(const json& content) const {
    const auto relation = relation_of(json{{"content", content}});
    const bool thread_reply = relation && relation->rel_type == "m.thread";
    if (selection_.thread_root)
      return thread_reply && relation->event_id == *selection_.thread_root;
    return !(selection_.hide_thread_replies && thread_reply);
  }

  std::vector<EventItem> local_items() const {
    std::vector<EventItem> items;
    for (const auto& echo : sources_.echoes) {
      if (is_pending_relation(echo))
        continue;
      if (relations_.transaction_ids.contains(echo.transaction_id) ||
          (echo.event_id && relations_.event_ids.contains(*echo.event_id)))
        continue;
      const json content = json::parse(echo.content, nullptr, false);
      if (!echo_selected(content))
        continue;
      EventItem item;
      item.id = "txn:" + echo.transaction_id;
      item.local = LocalSend{echo.transaction_id, echo.state, echo.event_id, echo.error};
      if (echo.state == send_queue::SendState::sent)
        item.event_id = echo.event_id;
      item.sender = sources_.own_user_id.value_or("");
      item.profile = profile_of(sources_, item.sender);
      item.timestamp = echo.queued_at_ms > 0 ? static_cast<std::uint64_t>(echo.queued_at_ms) : 0;
      item.is_own = true;
      item.content = content_of_outgoing(echo.event_type, content);
      item.is_editable = item.content.kind == ContentKind::message;
      add_relations(item, json{{"content", content.is_object() ? content : json::object()}});
      items.push_back(std::move(item));
    }
    return items;
  }

  std::vector<TimelineItem> with_virtual_items(std::vector<EventItem> remote,
                                               std::vector<EventItem> echoes) const {
    std::vector<TimelineItem> items;
    items.reserve(remote.size() * 2 + echoes.size() + 2);
    if (sources_.start_reached)
      items.push_back({TimelineStart{"timeline-start"}});
    std::optional<std::uint64_t> day;
    std::optional<std::size_t> marker_after;
    if (selection_.read_marker && sources_.fully_read) {
      for (std::size_t i = 0; i + 1 < remote.size(); ++i)
        if (remote[i].event_id == sources_.fully_read)
          marker_after = i;
    }
    // Days can come back (an echo queued yesterday after today's messages, a server clock
    // out of order); a repeated day's divider is named after the item it opens so that every
    // id stays unique and stable across rebuilds.
    std::set<std::uint64_t> days_shown;
    const auto add = [&](EventItem item) {
      const std::uint64_t start = day_start(item.timestamp);
      if (day != start) {
        day = start;
        std::string id = "date:" + std::to_string(start);
        if (!days_shown.insert(start).second)
          id += "/" + item.id;
        items.push_back({DateDivider{std::move(id), start}});
      }
      items.push_back({std::move(item)});
    };
    for (std::size_t i = 0; i < remote.size(); ++i) {
      add(std::move(remote[i]));
      if (marker_after == i)
        items.push_back({ReadMarker{"read-marker"}});
    }
    for (auto& echo : echoes)
      add(std::move(echo));
    return items;
  }

  const ItemSources& sources_;
  const ItemSelection& selection_;
  // The own relations on their way, shown on the events they are about.
  const std::vector<ParsedEvent> pending_;
  const EventRelations relations_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

}  // namespace

std::vector<TimelineItem> build_items(const ItemSources& sources, const ItemSelection& selection) {
  return Builder(sources, selection).build();
}

}  // namespace halvorsine::sdk::timeline
