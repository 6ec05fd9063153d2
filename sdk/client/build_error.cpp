/*
 * Prints a build error as its message alone, without the kind.
 */
#include "sdk/client/build_error.hpp"

namespace halvorsine::sdk::client {

std::ostream& operator<<(std::ostream& out, const BuildError& error) {
  return out << error.message();
}

}  // namespace halvorsine::sdk::client
