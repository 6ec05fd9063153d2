/*
 * Checks device_management_url_of on fixed addresses, with no client or server. Each row gives a
 * page, the actions it supports, a device id and the exact address expected, so a change in
 * parameter order or encoding fails too.
 */
#include "core/account/account_links.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace halvorsine::account {
namespace {

TEST(DeviceManagementUrl, ChoosesTheMostWantedSupportedActionAndKeepsThePagesQuery) {
  using Actions = std::vector<std::string>;
  // In order: no actions listed, two known ones in reverse preference, only an unknown one, a page
  // with a query and an id that needs encoding, and a page with a fragment.
  const std::vector<std::tuple<std::string, Actions, std::string, std::string>> cases = {
      {"https://id.example.org/account",
       {},
       "ABC",
       "https://id.example.org/account?action=org.matrix.device_delete&device_id=ABC"},
      {"https://id.example.org/account",
       {"org.matrix.session_view", "org.matrix.device_view"},
       "ABC",
       "https://id.example.org/account?action=org.matrix.device_view&device_id=ABC"},
      {"https://id.example.org/account",
       {"org.example.other"},
       "ABC",
       "https://id.example.org/account?action=org.matrix.device_delete&device_id=ABC"},
      {"https://id.example.org/account?lang=de",
       {"session_view"},
       "a b&c",
       "https://id.example.org/account?lang=de&action=session_view&device_id=a%20b%26c"},
      {"https://id.example.org/account#top",
       {},
       "D",
       "https://id.example.org/account?action=org.matrix.device_delete&device_id=D#top"},
  };
  for (const auto& [page, actions, device, expected] : cases)
    EXPECT_EQ(device_management_url_of(page, actions, device), expected) << page;
}

}  // namespace
}  // namespace halvorsine::account
