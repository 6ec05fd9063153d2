#pragma once

#include <chrono>
#include <string_view>

namespace halvorsine::client {

// Takes the store `location` (a directory name in the data directory) back from every live
// client that holds it, so that it can be deleted: each such client is shut down (its sync ends
// with the store) and its store closed. Returns once the store is free, or after `patience`;
// false then, and also when anything else in this process or another still has it open.
// Blocking: call it off the runtime's threads.
bool release_store(std::string_view location,
                   std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace halvorsine::client
