#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/records/registration_info.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Whether `homeserver` lets people register, with which interactive-authentication flows and
// which terms, probed with an empty registration request: once on the name as typed and, when
// that shows a challenge, once more on the resolved homeserver URL to read the challenge.
boost::asio::awaitable<Expected<records::RegistrationInfo, rpc::CoreError>> registration_info(
    std::string homeserver);

}  // namespace halvorsine::account
