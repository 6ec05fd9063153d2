#pragma once

#include "apps/desktop/lib/command_call.hpp"
#include "apps/desktop/lib/shell_services.hpp"
#include "apps/desktop/lib/shell_state.hpp"

namespace halvorsine::desktop {

// What a command may use besides the page's arguments.
struct ShellContext {
  ShellManagedState& state;
  ShellServices& services;
};

// Runs the command whose name matches exactly (case-sensitive) and answers through
// `call.reply`. Answers false, without replying, when no command has that name.
bool dispatch_command(CommandCall call, ShellContext& context);

}  // namespace halvorsine::desktop
