#pragma once

#include "apps/desktop/lib/shell_state.hpp"
#include "tests/devhost/memory_credential_store.hpp"
#include "tests/devhost/page_files.hpp"
#include "tests/devhost/page_sockets.hpp"
#include "tests/devhost/request_guard.hpp"

namespace halvorsine::devhost {

// Everything the dev host's connections share; lives for the whole launch.
struct DevHostContext {
  RequestGuard guard;
  PageFiles page;
  // The shell's managed state: the real core and the command table's state.
  desktop::ShellManagedState& state;
  MemoryCredentialStore credentials;
  PageSockets sockets;
};

// Reserved paths of the dev host itself. The entry page reads the token from its address's
// fragment (never sent to a server) and exchanges it for the launch cookie.
inline constexpr std::string_view kEnterPath = "/__devhost/enter";
inline constexpr std::string_view kSessionPath = "/__devhost/session";
inline constexpr std::string_view kSocketPath = "/__devhost/socket";
// The header that names the page (its socket) that sends a command.
inline constexpr std::string_view kPageHeader = "X-Halvorsine-Page";

}  // namespace halvorsine::devhost
