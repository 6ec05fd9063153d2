#pragma once

#include "sdk/error.hpp"

namespace halvorsine::sdk::send_queue {

// Whether a failed send is worth trying again by itself: no answer came, the server (or what
// stands before it) was unavailable, or it still asks to slow down. Everything else is the
// server refusing the event, which waits for the user.
bool is_transient(const Error& error);

}  // namespace halvorsine::sdk::send_queue
