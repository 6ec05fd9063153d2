#pragma once

#include <chrono>
#include <string_view>

namespace halvorsine::client {

// Takes the store `location` (a directory name in the data directory) back from every live
// client that holds it, so that it can be deleted: each such client is shut down and its store
// closed. Returns once no client holds the store any more, or after `patience`; false then.
// Blocking: call it off the runtime's threads.
bool release_store(std::string_view location,
                   std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace halvorsine::client
