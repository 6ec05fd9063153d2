/*
 * Finds out whether a server takes registrations by sending an empty one and reading the refusal.
 * The first probe settles the cases of success, M_FORBIDDEN and other failures; a challenge leads
 * to a second client and a second probe, whose challenge supplies the flows and terms. Only the
 * first probe can turn a refused request into an error for the caller.
 */
#include "core/account/registration_info.hpp"

#include <nlohmann/json.hpp>

#include "core/account/registration_terms.hpp"
#include "core/account/unauthenticated_client.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/uia_challenge.hpp"

namespace halvorsine::account {
namespace {

using Probe = Expected<nlohmann::json, sdk::Error>;

// A registration request with every field empty: no user name, password, device or
// authentication, kind "user", no refresh token.
boost::asio::awaitable<Probe> probe_registration(const sdk::client::Client& client) {
  auto path = sdk::api::ApiPath("/_matrix/client/v3/register").query("kind", "user");
  co_return co_await client.api().post(std::move(path), nlohmann::json::object(),
                                       sdk::api::Access::none);
}

bool forbidden(const sdk::Error& error) {
  const auto* refusal = error.matrix_error();
  return refusal && refusal->errcode == "M_FORBIDDEN";
}

records::RegistrationInfo enabled_without_details(bool enabled) {
  return {enabled, {}, {}};
}

// What the second probe tells; it never fails.
records::RegistrationInfo read_second_probe(const Probe& probe) {
  if (probe)
    return enabled_without_details(true);
  if (auto challenge = sdk::api::uia_challenge(probe.error())) {
    records::RegistrationInfo info{true, {}, registration_terms(challenge->params_json)};
    // The stages are moved out of the challenge, which is not used afterwards.
    for (auto& flow : challenge->flows)
      info.flows.push_back(std::move(flow.stages));
    return info;
  }
  // The first probe already met a challenge, so only M_FORBIDDEN turns the answer to closed. A
  // rate limit or a lost connection here still reports registration as enabled, with no flows or
  // terms.
  return enabled_without_details(!forbidden(probe.error()));
}

}  // namespace

boost::asio::awaitable<Expected<records::RegistrationInfo, rpc::CoreError>> registration_info(
    std::string homeserver) {
  auto first = co_await build_unauthenticated_client(std::move(homeserver));
  if (!first)
    co_return unexpected(std::move(first.error()));
  const auto probe = co_await probe_registration(**first);
  if (probe)
    co_return enabled_without_details(true);
  if (!sdk::api::uia_challenge(probe.error())) {
    if (forbidden(probe.error()))
      co_return enabled_without_details(false);
    co_return unexpected(rpc::core_error_from_http(probe.error()));
  }

  // The address comes from the first client, so that client has to be alive here.
  auto second = co_await build_unauthenticated_client((*first)->homeserver().as_string());
  if (!second)
    co_return unexpected(std::move(second.error()));
  const auto again = co_await probe_registration(**second);
  co_return read_second_probe(again);
}

}  // namespace halvorsine::account
