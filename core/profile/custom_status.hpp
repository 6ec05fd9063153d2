#pragma once

// The signed-in user's custom status: a profile field that this program's users read, sent
// also as the presence status message that every client shows.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "core/records/user_profile.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// An expiry as the page gives it (milliseconds since the epoch, as a floating-point number):
// truncated toward zero, negative values as 0, values beyond the range as its largest.
std::uint64_t status_expiry_from(double milliseconds);

// Writes the status field ({"text"} with "expires_at" when given) and then sends the presence
// with the text as its status message; the presence goes out even when the field was refused.
// The presence's failure is the answer before the field's. A text that is blank once trimmed
// clears the status instead.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_custom_status(
    const sdk::client::Client& client, const std::string& text, std::optional<double> expires_at,
    records::Presence presence);

// Removes the status field and sends the presence without a status message, in the same way.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> clear_own_status(
    const sdk::client::Client& client, records::Presence presence);

}  // namespace halvorsine::profile
