/*
 * Checks on a real hub, created without an event sink, that a call's stop callback runs once
 * whether its listener is cancelled during the call or before it, and not at all when the call
 * simply ends.
 */
#include "core/rpc/cancellable_progress.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace halvorsine::rpc {
namespace {

TEST(CancellableProgress, CancellingTheListenerStopsTheCallAlsoBeforeItBegan) {
  boost::asio::io_context io;
  auto hub = new_rpc_hub(nullptr, io.get_executor());
  const auto listener = [&](ListenerId id) { return Listener{hub, id, hub->connection_epoch()}; };

  int stopped = 0;
  {
    const CancellableProgress running(listener(3), [&] { ++stopped; });
    EXPECT_EQ(hub->listener_count(), 1u);
    EXPECT_EQ(stopped, 0);
    hub->cancel_listener(3);
    EXPECT_EQ(stopped, 1);
  }
  {
    const CancellableProgress finished(listener(4), [&] { ++stopped; });
  }
  EXPECT_EQ(hub->listener_count(), 0u) << "a call that ended leaves no listener behind";
  EXPECT_EQ(stopped, 1);

  // No listener 5 is registered yet, so the hub has to remember this cancellation. Constructing
  // `early` uses it up, taking `stopped` from 1 to 2.
  hub->cancel_listener(5);  // before the call got here
  const CancellableProgress early(listener(5), [&] { ++stopped; });
  EXPECT_EQ(stopped, 2);
  EXPECT_FALSE(hub->has_early_cancel(5));
}

}  // namespace
}  // namespace halvorsine::rpc
