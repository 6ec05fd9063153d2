#pragma once

#include <array>
#include <string_view>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The state of the sync service.
enum class SyncState { kIdle, kRunning, kOffline, kError, kTerminated };

inline constexpr std::array<std::string_view, 5> kSyncStateNames = {"idle", "running", "offline",
                                                                    "error", "terminated"};

// How far the client's data has loaded: from nothing, from the local store, or from the server.
enum class LoadState { kLoading, kCached, kSynced };

inline constexpr std::array<std::string_view, 3> kLoadStateNames = {"loading", "cached", "synced"};

void write_json(JsonWriter& writer, SyncState state);
void write_json(JsonWriter& writer, LoadState state);

}  // namespace halvorsine::records
