#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::calls {

// The LiveKit service URL of the first LiveKit focus with a URL in a well-known foci list
// (normalized); none when the value is no array or holds no such focus.
std::optional<std::string> pick_livekit_focus(const records::JsonValue* foci);

// The same over the homeserver's RTC transports answer ({"rtc_transports": [...]}).
std::optional<std::string> find_livekit_service_url(const records::JsonValue& transports);

// The call service of the account's homeserver: its well-known document's foci first, then the
// homeserver's RTC transports. None when neither names one.
boost::asio::awaitable<std::optional<std::string>> lookup_call_service_url(
    std::shared_ptr<sdk::client::Client> client);

// Whether the account's homeserver offers calls at all: it reports a LiveKit transport, or its
// well-known document lists any focus. A yes is remembered for the process's life.
boost::asio::awaitable<bool> rtc_supported(std::shared_ptr<sdk::client::Client> client);

}  // namespace halvorsine::calls
