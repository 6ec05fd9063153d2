#pragma once

#include <memory>
#include <thread>

#include "apps/desktop/capture/screen_capture.hpp"

namespace halvorsine::desktop {

// Starts a thread that records what the other programs play through the sound server
// (PulseAudio, or PipeWire's PulseAudio service), leaving out this program and the processes
// it started, and sends it to `out` as chunks of 48 kHz interleaved stereo 32-bit float
// samples (little-endian), about every 10 ms, silence included. It ends when `stop` is set or
// `out` refuses a chunk; when the sound server cannot be used it writes one line to standard
// error and ends, and the rest of the capture goes on without sound.
std::thread start_pulse_system_audio(std::shared_ptr<ShellChannel> out, CaptureStopFlag stop);

}  // namespace halvorsine::desktop
