#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace halvorsine::account {

// The terms policies a registration challenge asks the user to accept, from the challenge's
// `params` (JSON text; none or unreadable counts as none): per policy, in ascending order of
// its key, its name and URL, taken from its "en" entry, else its first entry that is an object.
// A policy without such an entry, or whose entry lacks a text `name` or `url`, is left out.
std::vector<std::array<std::string, 2>> registration_terms(
    const std::optional<std::string>& params_json);

}  // namespace halvorsine::account
