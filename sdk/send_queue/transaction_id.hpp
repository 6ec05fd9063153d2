#pragma once

#include <string>

namespace halvorsine::sdk::send_queue {

// A fresh transaction id for one event sent to a room: "hv" and 32 random hex digits.
std::string new_transaction_id();

}  // namespace halvorsine::sdk::send_queue
