#pragma once

namespace halvorsine::desktop {

// The desktop program's main function: one instance per user session (a second start hands
// its arguments to the first and ends with status 0), the managed state, the setup step and
// the main window; runs the event loop until the application exits. `--automation` lets
// WebDriver drive the program.
int run_app(int argc, char** argv);

}  // namespace halvorsine::desktop
