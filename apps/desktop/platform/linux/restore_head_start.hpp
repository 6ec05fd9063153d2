#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace halvorsine::desktop {

// Starts restoring the account the page restored last, before the page is up: its secrets come
// from the credential store entry the page keeps for it, the rest from the core's note of that
// restore. When the page then restores the same account, it takes this one over. Without a
// note, an entry or the store, nothing starts and the page restores as before.
void start_restore_head_start(boost::asio::any_io_executor executor);

}  // namespace halvorsine::desktop
