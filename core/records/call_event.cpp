/*
 * Writes a CallEvent as one flat JSON object with its tag under "type". The active variant is
 * handed to write_tagged_union, whose callback picks the write_members overload by the variant's
 * type. The overloads write only their own members and open no object themselves, so they cannot
 * be used alone.
 */
#include "core/records/call_event.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

// A call without participants still writes the list, as [].
void write_members(JsonWriter& writer, const CallEvent::Members& members) {
  write_member(writer, "members", members.members);
}

void write_members(JsonWriter& writer, const CallEvent::Key& key) {
  write_member(writer, "identity", key.identity);
  write_member(writer, "index", key.index);
  write_member(writer, "key", key.key);
}

void write_members(JsonWriter& writer, const CallEvent::Declined& declined) {
  // The interface reads this key with its underscore.
  write_member(writer, "user_id", declined.user_id);
}

void write_members(JsonWriter& writer, const CallEvent::Reaction& reaction) {
  write_member(writer, "identity", reaction.identity);
  write_member(writer, "emoji", reaction.emoji);
}

void write_members(JsonWriter& writer, const CallEvent::HandRaised& hand) {
  write_member(writer, "identity", hand.identity);
  write_member(writer, "raised", hand.raised);
}

void write_members(JsonWriter& writer, const CallEvent::Error& error) {
  write_member(writer, "message", error.message);
  write_member(writer, "fatal", error.fatal);
}

}  // namespace

// For example, an Error with message "lost" and fatal set gives
// {"type":"error","message":"lost","fatal":true}.
void write_json(JsonWriter& writer, const CallEvent& event) {
  write_tagged_union(writer, "type", event.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
