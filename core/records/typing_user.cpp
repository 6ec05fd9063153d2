/*
 * Writes a typing user as one JSON object, with the members in the order of the calls.
 */
#include "core/records/typing_user.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const TypingUser& user) {
  writer.begin_object();
  write_member(writer, "userId", user.user_id);
  write_member(writer, "displayName", user.display_name);
  writer.end_object();
}

}  // namespace halvorsine::records
