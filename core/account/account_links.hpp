#pragma once

// Addresses the account and security screens open: the account-management page of an account
// that signs in through OAuth (whole, or at one device), and the homeserver that the user's
// server name names in its discovery document. None of them is an error when missing.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/client/client.hpp"

namespace halvorsine::account {

// The account page as the authorization server publishes it; none without OAuth or a page.
boost::asio::awaitable<std::optional<std::string>> account_management_url(
    const sdk::client::Client& client);

// The account page at one device: `action` (the first of the device actions the page supports,
// else "org.matrix.device_delete") and `device_id`, added after any query the page has.
std::string device_management_url_of(const std::string& account_page,
                                     const std::vector<std::string>& supported_actions,
                                     const std::string& device_id);

boost::asio::awaitable<std::optional<std::string>> device_management_url(
    const sdk::client::Client& client, const std::string& device_id);

// The `m.homeserver` `base_url` of the discovery document of the signed-in user's server name,
// as written there; none when there is no document or it names none.
boost::asio::awaitable<std::optional<std::string>> well_known_homeserver_url(
    const sdk::client::Client& client);

}  // namespace halvorsine::account
