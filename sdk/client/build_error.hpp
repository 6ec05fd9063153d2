#pragma once

#include <ostream>
#include <string>

#include "sdk/error.hpp"

namespace halvorsine::sdk::client {

// Why a client could not be built.
struct BuildError {
  enum class Kind {
    no_homeserver,         // neither a server name nor a homeserver URL was given
    invalid_server,        // the text is neither a server name nor a usable homeserver URL
    discovery_unreadable,  // the server's discovery document came but cannot be used
    discovery_failed,      // no discovery document, and the text is no homeserver either
    unreachable,           // the homeserver URL does not answer as a homeserver
    store,                 // the local store could not be opened
  };
  Kind kind;
  Error error;  // describes the failure; never carries a secret

  std::string message() const { return error.message(); }
};

std::ostream& operator<<(std::ostream& out, const BuildError& error);

}  // namespace halvorsine::sdk::client
