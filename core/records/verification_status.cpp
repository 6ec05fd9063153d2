/*
 * Turns a verification state into one JSON object whose "state" member names the active variant.
 * The shared union writer opens the object and writes the tag, then calls back into the
 * write_members overloads here for variants that have fields.
 */
#include "core/records/verification_status.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {
namespace {

// Adds to an object that is already open, so these overloads must not begin or end one.
void write_members(JsonWriter& writer, const VerificationStatus::Incoming& incoming) {
  write_member(writer, "otherUser", incoming.other_user);
  write_member(writer, "isSelf", incoming.is_self);
}

void write_members(JsonWriter& writer, const VerificationStatus::Emojis& emojis) {
  write_member(writer, "emojis", emojis.emojis);
  write_member(writer, "decimals", emojis.decimals);
}

void write_members(JsonWriter& writer, const VerificationStatus::Cancelled& cancelled) {
  write_member(writer, "reason", cancelled.reason);
  write_member(writer, "byUs", cancelled.by_us);
}

}  // namespace

void write_json(JsonWriter& writer, const VerificationEmoji& emoji) {
  writer.begin_object();
  write_member(writer, "symbol", emoji.symbol);
  write_member(writer, "description", emoji.description);
  writer.end_object();
}

void write_json(JsonWriter& writer, const VerificationStatus& status) {
  // A new variant with fields needs its own write_members overload or this does not compile; an
  // empty one such as Ready gives just {"state":"ready"}.
  write_tagged_union(writer, "state", status.value,
                     [&](const auto& variant) { write_members(writer, variant); });
}

}  // namespace halvorsine::records
