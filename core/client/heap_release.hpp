#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "sdk/store/account_store.hpp"
#include "sdk/sync/sync_service.hpp"

namespace halvorsine::client {

// Hands the heap's free pages back to the system. The first sync of a large account parses
// and stores a response of many megabytes in many small pieces; once they are freed the
// allocator keeps their pages in its arenas (one per thread that allocated) unless asked.
void release_free_heap();

// Caps the heap's arenas at a few. By default every thread that allocates while the others hold
// theirs gets an arena of its own, up to eight per core; the first sync's short-lived blocking
// threads leave dozens behind, each keeping freed pages no trim can take back from between the
// pieces still in use. Call before the program starts its threads.
void limit_heap_arenas();

// Once the room list of `service` first counts as loaded (its first sync stored), releases
// `store`'s page cache and the free heap on the blocking pool, and once more when the list's
// first work on it is done. Runs on `executor`; holds only the service's load state and the
// store weakly, so a service that goes away before its first sync ends it.
void release_heap_after_first_sync(const boost::asio::any_io_executor& executor,
                                   sdk::sync::SyncService& service,
                                   std::weak_ptr<sdk::store::AccountStore> store);

}  // namespace halvorsine::client
