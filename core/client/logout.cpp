#include "core/client/logout.hpp"

#include <spdlog/spdlog.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/client/build_client.hpp"
#include "core/client/identifiers.hpp"
#include "core/client/sync_service.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/rpc/log.hpp"

namespace halvorsine::client {
namespace {

using LogoutOutcome = Expected<Unit, sdk::Error>;

// A logout raced against a deadline. Both sides run on the strand; the logout, once started,
// runs to its end on its own, so the waiting side can leave at the deadline.
struct LogoutRace {
  LogoutRace(const boost::asio::any_io_executor& executor, std::chrono::milliseconds patience)
      : strand(boost::asio::make_strand(executor)), deadline(strand, patience) {}

  boost::asio::strand<boost::asio::any_io_executor> strand;
  boost::asio::steady_timer deadline;
  std::optional<LogoutOutcome> outcome;
};

boost::asio::awaitable<void> log_out_and_tell(SdkClient client, std::shared_ptr<LogoutRace> race) {
  auto outcome = co_await client->logout();
  race->outcome.emplace(std::move(outcome));
  race->deadline.cancel();
}

// The logout's outcome, or none when the deadline came first.
boost::asio::awaitable<std::optional<LogoutOutcome>> outcome_by_deadline(
    std::shared_ptr<LogoutRace> race) {
  if (!race->outcome)
    co_await race->deadline.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return std::move(race->outcome);
}

}  // namespace

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> logout(const ClientState& state) {
  // Sync would only fail once the session is gone; it stays stopped whatever the outcome.
  stop_sync_service(state);
  auto result = co_await state.client->logout();
  if (!result)
    co_return unexpected(rpc::core_error_from_sdk(result.error()));
  co_return Unit{};
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> logout_session(
    records::Session session, std::chrono::milliseconds patience) {
  const auto executor = co_await boost::asio::this_coro::executor;
  auto builder = new_client_builder(executor);
  builder.homeserver_url(session.homeserver_url);
  auto client = co_await builder.build();
  if (!client)
    co_return unexpected(rpc::core_error_from_client_build(client.error().error));
  auto user_id = parse_user_id(session.user_id);
  if (!user_id)
    co_return unexpected(std::move(user_id.error()));
  sdk::client::MatrixSession stored{
      {std::move(*user_id), std::move(session.device_id)},
      {std::move(session.access_token), std::move(session.refresh_token)}};
  // An OAuth session signs out by revoking its tokens, which needs its client id.
  Expected<Unit, sdk::Error> restored = Unit{};
  if (session.oauth_client_id)
    restored =
        co_await (*client)->restore_oauth_session(*session.oauth_client_id, std::move(stored));
  else
    restored = co_await (*client)->restore_session(std::move(stored));
  if (!restored)
    co_return unexpected(rpc::core_error_from_sdk(restored.error()));

  auto race = std::make_shared<LogoutRace>(executor, patience);
  boost::asio::co_spawn(race->strand, log_out_and_tell(std::move(*client), race),
                        boost::asio::detached);
  auto outcome = co_await boost::asio::co_spawn(race->strand, outcome_by_deadline(race),
                                                boost::asio::use_awaitable);
  if (!outcome) {
    rpc::rpc_log().warn("the homeserver did not answer the sign-out within {} ms; counted as done",
                        patience.count());
  } else if (!*outcome) {
    co_return unexpected(rpc::core_error_from_sdk(outcome->error()));
  }
  co_return Unit{};
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::client
