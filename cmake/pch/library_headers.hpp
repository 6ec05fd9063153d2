#pragma once

// The precompiled headers of the program's libraries: what nearly every file includes, and the
// heavy library headers (Asio's coroutine support, nlohmann::json, spdlog). Beast and Asio's SSL
// stay out: only the HTTP implementation may see them.

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cmake/pch/json_instances.hpp"
