/*
 * Sorts an error by its kind, and for server answers by status or error code.
 */
#include "sdk/send_queue/send_failure.hpp"

#include <variant>

namespace halvorsine::sdk::send_queue {

bool is_transient(const Error& error) {
  struct Classify {
    bool operator()(const TransportFailure&) const { return true; }
    bool operator()(const MatrixErrorResponse& r) const {
      // Status 503 or 429 gives true and 403 gives false, unless its errcode is M_LIMIT_EXCEEDED.
      return r.status >= 500 || r.status == 429 || r.errcode == "M_LIMIT_EXCEEDED";
    }
    bool operator()(const OtherErrorResponse& r) const {
      return r.status >= 500 || r.status == 429;
    }
    bool operator()(const LocalFailure&) const { return false; }
  };
  return std::visit(Classify{}, error.kind());
}

}  // namespace halvorsine::sdk::send_queue
