#pragma once

#include <string>

namespace halvorsine::desktop {

// A channel that the page made and passed as a command argument: the shell sends it messages
// in order. Thread-safe. A send fails (false) once the page that made it is gone.
class ShellChannel {
 public:
  virtual ~ShellChannel() = default;
  virtual bool send(std::string message) = 0;
};

}  // namespace halvorsine::desktop
