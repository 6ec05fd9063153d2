/*
 * Writes both state enums as bare JSON strings taken from their name tables.
 */
#include "core/records/sync_state.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The table follows enumerator order: kOffline has the value 2, and "offline" stands at index 2.
void write_json(JsonWriter& writer, SyncState state) {
  write_enum_name(writer, kSyncStateNames, state);
}

void write_json(JsonWriter& writer, LoadState state) {
  write_enum_name(writer, kLoadStateNames, state);
}

}  // namespace halvorsine::records
