#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorsine::desktop {

// A channel that the page made and passed as a command argument: the shell sends it messages
// in order. Thread-safe. A send fails (false) once the page that made it is gone.
class ShellChannel {
 public:
  virtual ~ShellChannel() = default;
  virtual bool send(std::string message) = 0;
  // Sends one binary message (a picture, a chunk of sound). A channel that carries only text
  // refuses it (false), as a channel whose page is gone does.
  virtual bool send_binary(std::vector<std::uint8_t>) { return false; }
};

}  // namespace halvorsine::desktop
