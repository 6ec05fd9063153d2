/*
 * Prints a session for logs; the tokens go through their own `operator<<`, on which their
 * redaction depends.
 */
#include "sdk/client/matrix_session.hpp"

namespace halvorsine::sdk::client {

std::ostream& operator<<(std::ostream& out, const MatrixSession& session) {
  return out << "MatrixSession(" << session.meta.user_id.as_string() << ", device "
             << session.meta.device_id << ", " << session.tokens << ")";
}

}  // namespace halvorsine::sdk::client
