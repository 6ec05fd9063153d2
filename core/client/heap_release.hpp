#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "sdk/sync/sync_service.hpp"

namespace halvorsine::client {

// Hands the heap's free pages back to the system. The first sync of a large account parses
// and stores a response of many megabytes in many small pieces; once they are freed the
// allocator keeps their pages in its arenas (one per thread that allocated) unless asked.
void release_free_heap();

// Once the room list of `service` first counts as loaded (its first sync stored), releases the
// free heap on the blocking pool, and once more when the list's first work on it is done. Runs
// on `executor`; holds only the service's load state, so a service that goes away before its
// first sync ends it.
void release_heap_after_first_sync(const boost::asio::any_io_executor& executor,
                                   sdk::sync::SyncService& service);

}  // namespace halvorsine::client
