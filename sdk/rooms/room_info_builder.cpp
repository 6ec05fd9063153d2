/*
 * Turns one room's record, state events and account data into a RoomInfo snapshot, and its member
 * events into a member list. build_room_info copies the record's values first, then lets four
 * readers add to the same RoomInfo in turn; the first store error ends the build, and no
 * half-filled snapshot is returned. Stored events are parsed without exceptions, and content_of
 * and string_in turn a missing or misshapen one into an absent value. For an invite or a knock the
 * stripped state is asked first, and some readers take another path or do nothing.
 */
#include "sdk/rooms/room_info_builder.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sdk/rooms/account_data_table.hpp"
#include "sdk/rooms/room_state_table.hpp"

namespace halvorsine::sdk::rooms {
namespace {

using nlohmann::json;

// As many as a server names in a room summary.
constexpr std::size_t kStrippedHeroes = 5;

bool uses_stripped_state(Membership membership) {
  return membership == Membership::invite || membership == Membership::knock;
}

// The result points into `event`, so the parsed JSON has to stay alive in the caller while the
// content is read. Text that failed to parse, null JSON and a content that is not an object all
// give null.
const json* content_of(const json& event) {
  if (!event.is_object())
    return nullptr;
  const auto content = event.find("content");
  return content != event.end() && content->is_object() ? &*content : nullptr;
}

// Takes a null `content`, so that it can be chained directly onto content_of. With `allow_empty`
// false, as the calls here pass it, an empty string counts as absent: a name event with an empty
// name leaves the room without a name.
std::optional<std::string> string_in(const json* content, const char* key, bool allow_empty) {
  if (!content)
    return std::nullopt;
  const auto value = content->find(key);
  if (value == content->end() || !value->is_string())
    return std::nullopt;
  auto text = value->get<std::string>();
  if (text.empty() && !allow_empty)
    return std::nullopt;
  return text;
}

// Reads one room's state events, parsed: for an invite or a knock the stripped state first.
class StateLookup {
 public:
  // Keeps a reference to the transaction and a view of the record's room id, so both must outlive
  // the lookup.
  StateLookup(store::StoreTransaction& tx, const RoomRecord& record)
      : tx_(tx),
        room_id_(record.room_id),
        stripped_first_(uses_stripped_state(record.membership)) {}

  // The event, or null JSON when there is none.
  Expected<json, Error> event(std::string_view type, std::string_view state_key = "") {
    // The first set that holds the event decides, and the second is asked only when the first has
    // none. An invite with the name A in its stripped state and B in the full state gives A; a
    // joined room gives B.
    for (const auto set : order()) {
      auto text = get_state_event(tx_, set, room_id_, type, state_key);
      if (!text)
        return unexpected(std::move(text.error()));
      // Text that does not parse becomes a discarded value, not an exception. It is returned as it
      // is, without trying the other set, and content_of then finds nothing in it.
      if (*text)
        return json::parse(**text, nullptr, false);
    }
    return json();
  }

  // Whether the full state (not only the stripped one) holds this event.
  Expected<bool, Error> in_full_state(std::string_view type) {
    // Only the presence of the event counts here; its JSON is not parsed.
    auto text = get_state_event(tx_, StateSet::full, room_id_, type, "");
    if (!text)
      return unexpected(std::move(text.error()));
    return text->has_value();
  }

 private:
  std::vector<StateSet> order() const {
    if (stripped_first_)
      return {StateSet::stripped, StateSet::full};
    return {StateSet::full, StateSet::stripped};
  }

  store::StoreTransaction& tx_;
  std::string_view room_id_;
  bool stripped_first_;
};

Expected<Unit, Error> read_state_values(StateLookup& state, const RoomRecord& record,
                                        RoomInfo& info) {
  // Each entry pairs an event type with the field it fills, and `keys` holds the content key at
  // the same index. A new entry needs its key at the same place in the other array.
  const std::pair<const char*, std::optional<std::string>*> simple[] = {
      {"m.room.name", &info.name},
      {"m.room.canonical_alias", &info.canonical_alias},
      {"m.room.avatar", &info.avatar_url},
      {"m.room.topic", &info.topic},
  };
  const char* keys[] = {"name", "alias", "url", "topic"};
  for (std::size_t i = 0; i < std::size(simple); ++i) {
    auto event = state.event(simple[i].first);
    if (!event)
      return unexpected(std::move(event.error()));
    *simple[i].second = string_in(content_of(*event), keys[i], /*allow_empty=*/false);
  }

  auto create = state.event("m.room.create");
  if (!create)
    return unexpected(std::move(create.error()));
  info.room_type = string_in(content_of(*create), "type", false);

  auto tombstone = state.event("m.room.tombstone");
  if (!tombstone)
    return unexpected(std::move(tombstone.error()));
  // Any tombstone that parses to an object marks the room, even one without usable content. The
  // successor also needs a non-empty `replacement_room`, so a room can be tombstoned and have no
  // successor.
  info.tombstoned = tombstone->is_object();
  info.successor_room_id = string_in(content_of(*tombstone), "replacement_room", false);

  auto encryption = state.event("m.room.encryption");
  if (!encryption)
    return unexpected(std::move(encryption.error()));
  // An encryption event counts only with a non-empty `algorithm`. Without one, an invite or a
  // knock stays `unknown`, because its stripped state may not mention encryption; for other rooms,
  // m.room.create in the full state is the sign that the state has arrived.
  if (string_in(content_of(*encryption), "algorithm", false)) {
    info.encryption = EncryptionState::encrypted;
  } else if (!uses_stripped_state(record.membership)) {
    // Without an encryption event, a room whose full state arrived is not encrypted.
    auto synced = state.in_full_state("m.room.create");
    if (!synced)
      return unexpected(std::move(synced.error()));
    info.encryption = *synced ? EncryptionState::not_encrypted : EncryptionState::unknown;
  }

  // The heroes keep the record's order. One whose member event is not in the store is still added,
  // with the user id alone.
  for (const auto& user_id : record.heroes) {
    auto member = state.event("m.room.member", user_id);
    if (!member)
      return unexpected(std::move(member.error()));
    const json* content = content_of(*member);
    info.heroes.push_back({user_id, string_in(content, "displayname", false),
                           string_in(content, "avatar_url", false)});
  }
  return Unit{};
}

// The server sends no summary with an invite or a knock; the members its stripped state shows
// as joined (the inviter, as a rule) stand in for the heroes, so that such a room is named
// after them.
Expected<Unit, Error> read_stripped_heroes(store::StoreTransaction& tx, const RoomRecord& record,
                                           RoomInfo& info) {
  // Heroes named by the record were already added by read_state_values, so running only when it
  // names none keeps them from being listed twice.
  if (!uses_stripped_state(record.membership) || !record.heroes.empty())
    return Unit{};
  auto members = state_events_of_type(tx, StateSet::stripped, record.room_id, "m.room.member");
  if (!members)
    return unexpected(std::move(members.error()));
  for (const auto& entry : *members) {
    // The entries come in state key order, which for members is user id order. Of seven joined
    // members, the five with the lowest user ids are taken, the same ones at each build.
    if (info.heroes.size() == kStrippedHeroes)
      break;
    const auto event = json::parse(entry.event_json, nullptr, false);
    const json* content = content_of(event);
    // An absent membership also differs from "join", so an event without one is skipped too.
    if (string_in(content, "membership", false) != "join")
      continue;
    info.heroes.push_back({entry.state_key, string_in(content, "displayname", false),
                           string_in(content, "avatar_url", false)});
  }
  return Unit{};
}

// The senders of the call-membership events that hold a membership (a left call member has
// an empty content), each once.
Expected<Unit, Error> read_call_participants(store::StoreTransaction& tx, const RoomRecord& record,
                                             RoomInfo& info) {
  if (uses_stripped_state(record.membership))
    return Unit{};
  // Both event types add to one list. If the first type gives user b and the second gives a and b,
  // the result is b, a.
  for (const char* type : {"org.matrix.msc3401.call.member", "m.call.member"}) {
    auto events = state_events_of_type(tx, StateSet::full, record.room_id, type);
    if (!events)
      return unexpected(std::move(events.error()));
    for (const auto& entry : *events) {
      const auto event = json::parse(entry.event_json, nullptr, false);
      const json* content = content_of(event);
      // For an event that is not an object, end() stands for a missing sender, and the test below
      // skips the entry.
      const auto sender = event.is_object() ? event.find("sender") : event.end();
      if (!content || content->empty() || sender == event.end() || !sender->is_string())
        continue;
      const auto& user = sender->get_ref<const std::string&>();
      // A user can hold several call memberships under different state keys, for example one per
      // device. The linear search drops the repeats and keeps the order in which users were found.
      if (std::find(info.call_participants.begin(), info.call_participants.end(), user) ==
          info.call_participants.end())
        info.call_participants.push_back(user);
    }
  }
  return Unit{};
}

// Returns a copy of the content, because the parsed event ends with this function. Missing data,
// unreadable text and a content that is not an object all give null JSON; only a failed store read
// is an error.
Expected<json, Error> room_account_data_content(store::StoreTransaction& tx,
                                                std::string_view room_id, std::string_view type) {
  auto text = get_room_account_data(tx, room_id, type);
  if (!text)
    return unexpected(std::move(text.error()));
  if (!*text)
    return json();
  const auto event = json::parse(**text, nullptr, false);
  const json* content = content_of(event);
  return content ? *content : json();
}

Expected<Unit, Error> read_account_data_values(store::StoreTransaction& tx, RoomInfo& info) {
  auto tags = room_account_data_content(tx, info.room_id, "m.tag");
  if (!tags)
    return unexpected(std::move(tags.error()));
  // On null JSON find gives end(), so a room without tag data skips this block and keeps an empty
  // list and both flags false.
  if (const auto found = tags->find("tags");
      tags->is_object() && found != tags->end() && found->is_object()) {
    // A JSON object is walked in key order, which is what puts the tags in name order without a
    // sort.
    for (const auto& [name, tag] : found->items()) {
      RoomTag room_tag{name, std::nullopt};
      if (tag.is_object()) {
        // A tag whose order is not a number is still listed, only without an order.
        if (const auto order = tag.find("order"); order != tag.end() && order->is_number())
          room_tag.order = order->get<double>();
      }
      info.is_favourite = info.is_favourite || name == "m.favourite";
      info.is_low_priority = info.is_low_priority || name == "m.lowpriority";
      info.tags.push_back(std::move(room_tag));
    }
  }
  // The stable type first, then the name it had before it was stable.
  for (const char* type : {"m.marked_unread", "com.famedly.marked_unread"}) {
    auto marked = room_account_data_content(tx, info.room_id, type);
    if (!marked)
      return unexpected(std::move(marked.error()));
    // Only a type without usable content lets the loop go on to the older name. Once content is
    // found it decides, even if it says false: a stable `unread` of false wins over an older one
    // of true.
    if (!marked->is_object())
      continue;
    const auto unread = marked->find("unread");
    info.marked_unread = unread != marked->end() && unread->is_boolean() && unread->get<bool>();
    break;
  }
  return Unit{};
}

}  // namespace

// Leaves `room_id`, the heroes and everything read from state or account data as they were. When a
// record's heroes change, this is not enough and the info has to be built again.
RoomInfo with_record(RoomInfo info, const RoomRecord& record) {
  info.membership = record.membership;
  info.joined_member_count = record.joined_member_count;
  info.invited_member_count = record.invited_member_count;
  info.unread = record.unread;
  info.thread_unread = record.thread_unread;
  info.latest_event_id = record.latest_event_id;
  info.latest_event_ts = record.latest_event_ts;
  return info;
}

Expected<RoomInfo, Error> build_room_info(store::StoreTransaction& tx, const RoomRecord& record,
                                          const DirectTargets& direct_targets) {
  RoomInfo info;
  // Set before anything else: with_record does not copy the room id, and read_account_data_values
  // looks the account data up by it.
  info.room_id = record.room_id;
  info = with_record(std::move(info), record);
  if (const auto targets = direct_targets.find(record.room_id); targets != direct_targets.end())
    info.direct_targets = targets->second;

  StateLookup state(tx, record);
  if (auto read = read_state_values(state, record, info); !read)
    return unexpected(std::move(read.error()));
  if (auto read = read_stripped_heroes(tx, record, info); !read)
    return unexpected(std::move(read.error()));
  if (auto read = read_call_participants(tx, record, info); !read)
    return unexpected(std::move(read.error()));
  if (auto read = read_account_data_values(tx, info); !read)
    return unexpected(std::move(read.error()));
  return info;
}

Expected<std::vector<RoomMember>, Error> read_members(store::StoreTransaction& tx,
                                                      const RoomRecord& record) {
  auto events = state_events_of_type(tx, StateSet::full, record.room_id, "m.room.member");
  if (!events)
    return unexpected(std::move(events.error()));
  // The full state is asked first even for an invite, the reverse of StateLookup. The two sets are
  // not mixed: a single member event in the full state is enough for the stripped ones to be
  // ignored.
  if (events->empty() && uses_stripped_state(record.membership)) {
    events = state_events_of_type(tx, StateSet::stripped, record.room_id, "m.room.member");
    if (!events)
      return unexpected(std::move(events.error()));
  }
  std::vector<RoomMember> members;
  for (const auto& entry : *events) {
    const auto event = json::parse(entry.event_json, nullptr, false);
    const json* content = content_of(event);
    // An event without a membership that parse_membership knows is left out, instead of being
    // listed with a default.
    const auto membership = string_in(content, "membership", false);
    const auto parsed = membership ? parse_membership(*membership) : std::nullopt;
    if (!parsed)
      continue;
    members.push_back({entry.state_key, *parsed, string_in(content, "displayname", false),
                       string_in(content, "avatar_url", false)});
  }
  return members;
}

}  // namespace halvorsine::sdk::rooms
