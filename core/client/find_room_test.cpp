#include "core/client/find_room.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/http_client.hpp"

namespace halvorsine::client {
namespace {

TEST(FindRoom, AMalformedIdIsInvalidAndAnUnknownRoomKeepsTheTextAsGiven) {
  boost::asio::io_context io;
  sdk::client::Client client({io.get_executor(),
                              std::make_shared<sdk::http::HttpClient>(io.get_executor()),
                              *sdk::api::parse_homeserver_url("http://127.0.0.1:9/"),
                              std::nullopt,
                              nullptr,
                              false,
                              {}});
  for (const std::string text : {"#alias:example.org", "room", "", " !abc:example.org"}) {
    const auto found = find_room(client, text);
    ASSERT_FALSE(found) << text;
    EXPECT_EQ(found.error().code(), rpc::CoreError::Code::invalidId) << text;
    EXPECT_TRUE(found.error().display_text().starts_with("invalid identifier: ")) << text;
  }
  const auto unknown = find_room(client, "!abc:example.org");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display_text(), "unknown room !abc:example.org");
}

}  // namespace
}  // namespace halvorsine::client
