#pragma once

#include <spdlog/logger.h>

namespace halvorsine::room_list {

// The logger of the client's room-list and space streams, target "halvorsine_core::rpc::client".
spdlog::logger& room_list_log();

}  // namespace halvorsine::room_list
