#pragma once

#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/api/uia_challenge.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

inline constexpr const char* kDummyStage = "m.login.dummy";
inline constexpr const char* kRegistrationTokenStage = "m.login.registration_token";

// The stage a registration completes next for `challenge`: in the first flow (in the server's
// order) whose every stage the program can complete by itself (the dummy stage always, the
// registration-token stage only with a token), the first stage not yet completed.
// Fails with `sdk` listing the offered flows ("a -> b, c") when no flow can be completed, and
// with "registration stuck" when the chosen flow has nothing left to do.
Expected<std::string, rpc::CoreError> next_registration_stage(
    const sdk::api::UiaChallenge& challenge, bool has_token);

}  // namespace halvorsine::account
