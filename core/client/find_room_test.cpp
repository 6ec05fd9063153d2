/*
 * Checks the room look-up on a client without stores, where a well-formed id is unknown, and on
 * one over the fixture's stores, where rooms are written first and then found by id. No test here
 * runs the io context, so the results come from what the client already holds.
 */
#include "core/client/find_room.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/http_client.hpp"
#include "sdk/rooms/testing/room_store_fixture.hpp"

namespace halvorsine::client {
namespace {

// Clients made here take their executor from `io`, so they must be gone before the fixture is; the
// tests keep them in locals, which end first.
class FindRoom : public sdk::rooms::testing::RoomStoreFixture {
 protected:
  // A client over the fixture's stores, or without any.
  std::unique_ptr<sdk::client::Client> make_client(bool with_store) {
// Only the parts a client needs here are named; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    sdk::client::Client::Parts parts{
        .executor = io.get_executor(),
        .http = std::make_shared<sdk::http::HttpClient>(io.get_executor()),
        .homeserver = *sdk::api::parse_homeserver_url("http://127.0.0.1:9/"),
    };
#pragma GCC diagnostic pop
    if (with_store) {
      parts.store = account;
      parts.rooms = rooms;
    }
    return std::make_unique<sdk::client::Client>(std::move(parts));
  }

  void store_room(const std::string& room_id, sdk::rooms::Membership membership) {
    auto written = rooms->write([&](sdk::rooms::RoomStoreWriter& writer) {
      return writer.set_membership(room_id, membership);
    });
    // A failed assertion returns from this helper only. The calling test carries on and fails
    // again when it looks the room up.
    ASSERT_TRUE(written) << written.error();
  }

  boost::asio::io_context io;
};

TEST_F(FindRoom, AMalformedIdIsInvalidAndAnUnknownRoomKeepsTheTextAsGiven) {
  const auto client = make_client(/*with_store=*/false);
  // Each text breaks the form in its own way: an alias starts with `#`, `room` has no leading `!`,
  // one is empty, and the last has a space before an otherwise good id, which shows that nothing
  // is trimmed.
  for (const std::string text : {"#alias:example.org", "room", "", " !abc:example.org"}) {
    const auto found = find_room(*client, text);
    ASSERT_FALSE(found) << text;
    EXPECT_EQ(found.error().code(), rpc::CoreError::Code::invalidId) << text;
    EXPECT_TRUE(found.error().display_text().starts_with("invalid identifier: ")) << text;
  }
  const auto unknown = find_room(*client, "!abc:example.org");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display_text(), "unknown room !abc:example.org");
}

TEST_F(FindRoom, FindsEveryRoomTheStoreHoldsWhateverTheMembership) {
  store_room("!joined:example.org", sdk::rooms::Membership::join);
  store_room("!left:example.org", sdk::rooms::Membership::leave);
  store_room("!invited:example.org", sdk::rooms::Membership::invite);
  const auto client = make_client(/*with_store=*/true);
  for (const std::string id :
       {"!joined:example.org", "!left:example.org", "!invited:example.org"}) {
    const auto found = find_room(*client, id);
    ASSERT_TRUE(found) << id << ": " << found.error();
    EXPECT_EQ((*found)->room_id().as_string(), id);
  }
  // Stored rooms do not make other well-formed ids known.
  const auto unknown = find_room(*client, "!other:example.org");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code(), rpc::CoreError::Code::unknownRoom);
}

}  // namespace
}  // namespace halvorsine::client
