/*
 * Writes one search hit as a JSON object; a missing display name or avatar is written as null, not
 * left out.
 */
#include "core/records/user_result.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

void write_json(JsonWriter& writer, const UserResult& user) {
  writer.begin_object();
  write_member(writer, "userId", user.user_id);
  write_member(writer, "displayName", user.display_name);
  write_member(writer, "avatarUrl", user.avatar_url);
  writer.end_object();
}

}  // namespace halvorsine::records
