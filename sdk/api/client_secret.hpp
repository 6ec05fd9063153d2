#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorsine::sdk::api {

// What the client-server API allows as the client secret of an e-mail or phone-number
// validation.
inline constexpr std::string_view kClientSecretRule =
    "a client secret is 1 to 255 characters of A-Z, a-z, 0-9, '.', '=', '_' and '-'";

// Whether `text` is a well-formed client secret.
bool is_client_secret(std::string_view text);

}  // namespace halvorsine::sdk::api
