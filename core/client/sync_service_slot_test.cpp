#include "core/client/sync_service_slot.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/api/api_client.hpp"
#include "sdk/http/http_client.hpp"

namespace halvorsine::client {
namespace {

using sdk::sync::SyncState;

// A service over a server nobody answers at; the io context never runs, so a started service
// only changes its state.
std::shared_ptr<sdk::sync::SyncService> idle_service(boost::asio::io_context& io) {
  auto http = std::make_shared<sdk::http::HttpClient>(io.get_executor());
  auto api = std::make_shared<const sdk::api::ApiClient>(
      http, *sdk::api::parse_homeserver_url("http://127.0.0.1:9/"));
  return sdk::sync::SyncService::create({io.get_executor(),
                                         io.get_executor(),
                                         api,
                                         {},
                                         *sdk::ids::parse_user_id("@a:127.0.0.1"),
                                         {},
                                         {}});
}

// A stop that arrives while a start still builds the service wins; a start after the stop runs.
TEST(SyncServiceSlot, AStopThatOvertakesABuildingStartWins) {
  boost::asio::io_context io;
  SyncServiceSlot slot;
  const auto first_start = slot.stops_asked();
  slot.stop();  // nothing built yet
  const auto second_start = slot.stops_asked();
  slot.set(idle_service(io));  // the first start's build ends

  slot.start_unless_stopped_since(first_start);
  EXPECT_NE(slot.get()->state().get(), SyncState::running);
  slot.start_unless_stopped_since(second_start);
  EXPECT_EQ(slot.get()->state().get(), SyncState::running);
  slot.stop();
  EXPECT_EQ(slot.get()->state().get(), SyncState::terminated);
}

}  // namespace
}  // namespace halvorsine::client
