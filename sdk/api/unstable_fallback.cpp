/*
 * Tries the stable path and, if its error shows an unknown endpoint, returns whatever the unstable
 * path answers, even another error.
 */
#include "sdk/api/unstable_fallback.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::api {
namespace {

bool is_unknown_endpoint(const Error& error) {
  // The code alone decides here, so a 404 with M_NOT_FOUND does not fall back.
  if (const auto* matrix = error.matrix_error())
    return matrix->errcode == "M_UNRECOGNIZED";
  const auto* other = std::get_if<OtherErrorResponse>(&error.kind());
  return other && (other->status == 404 || other->status == 405);
}

}  // namespace

ApiClient::JsonResult get_with_unstable_fallback(const ApiClient& api, ApiPath stable,
                                                 ApiPath unstable) {
  auto answer = co_await api.get(std::move(stable));
  if (answer || !is_unknown_endpoint(answer.error()))
    co_return answer;
  co_return co_await api.get(std::move(unstable));
}

}  // namespace halvorsine::sdk::api
