#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Whether `username` is still free on `homeserver`, asked as given (no trimming, no case
// folding). A name in use is false; any other refusal (an invalid name included) is the
// converted failure.
boost::asio::awaitable<Expected<bool, rpc::CoreError>> username_available(std::string homeserver,
                                                                          std::string username);

}  // namespace halvorsine::account
