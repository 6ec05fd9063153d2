#pragma once

#include <functional>

namespace halvorsine::desktop {

// Runs `work` on the GTK main thread: at once when called there, otherwise queued behind the
// work queued before it (so work from one thread keeps its order).
void run_on_main_thread(std::function<void()> work);

}  // namespace halvorsine::desktop
