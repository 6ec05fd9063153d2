/*
 * Runs a capture as a grabber thread that fills a slot, an encoder thread that empties it into a
 * channel, and an optional sound thread. They share a stop flag and the slot, and ending a capture
 * takes both: the flag for grabber and sound, the slot's stop for an encoder waiting in take.
 * Capture owns the threads and joins them in stop.
 */
#include "apps/desktop/capture/screen_capture.hpp"

#include <system_error>

namespace halvorsine::desktop {

namespace {

void join(std::thread& thread) {
  if (thread.joinable())
    thread.join();
}

}  // namespace

bool run_frame_encoder(FrameSlot& slot, ShellChannel& frames,
                       const std::function<JpegBytes(const BgraImage&, int)>& encode) {
  while (auto frame = slot.take()) {
    auto jpeg = encode(frame->image(), kFrameQuality);
    // The image passed to encode points into this frame, so its storage can go back only now;
    // doing so before sending frees it for the grabber early.
    slot.recycle(std::move(*frame));
    auto* bytes = std::get_if<std::vector<std::uint8_t>>(&jpeg);
    if (!bytes)
      continue;
    if (!frames.send_binary(std::move(*bytes)))
      return false;
  }
  return true;
}

Capture::~Capture() {
  stop();
}

std::optional<std::string> Capture::start(std::string_view id, bool audio,
                                          std::shared_ptr<ShellChannel> frames,
                                          std::shared_ptr<ShellChannel> audio_out,
                                          const std::optional<CapturePlatform>& platform) {
  // Comes before the id is checked, so even a refused start ends the previous capture.
  stop();
  auto target = parse_capture_id(id);
  if (auto* error = std::get_if<std::string>(&target))
    return std::move(*error);
  if (!platform)
    return "screen capture is not available on this system";

  Running run{
      std::make_shared<FrameSlot>(), std::make_shared<std::atomic<bool>>(false), {}, {}, {}};
  // On an error no thread has been started yet, so returning needs no cleanup.
  auto grabber = platform->start_frames(std::get<CaptureTarget>(target), run.slot, run.stop);
  if (auto* error = std::get_if<std::string>(&grabber))
    return std::move(*error);
  run.frames = std::move(std::get<std::thread>(grabber));

  try {
    // A page that is gone ends the whole capture, its grabber and its sound with it.
    run.encoder = std::thread([slot = run.slot, stop = run.stop, frames = std::move(frames),
                               encode = platform->encode_jpeg] {
      if (!run_frame_encoder(*slot, *frames, encode)) {
        stop->store(true);
        slot->stop();
      }
    });
    if (audio)
      run.audio = platform->start_audio(std::move(audio_out), run.stop);
  } catch (const std::system_error& error) {
    // Destroying a joinable std::thread terminates the program, so threads already started are
    // stopped and joined before run goes away.
    run.stop->store(true);
    run.slot->stop();
    join(run.frames);
    join(run.encoder);
    return error.what();
  }

  std::lock_guard lock(mutex_);
  running_ = std::move(run);
  return std::nullopt;
}

void Capture::stop() {
  std::optional<Running> run;
  {
    std::lock_guard lock(mutex_);
    // Taking the capture out under the lock lets the joins below run without holding it, and makes
    // a second stop find nothing to do.
    run = std::exchange(running_, std::nullopt);
  }
  if (!run)
    return;
  run->stop->store(true);
  run->slot->stop();
  join(run->frames);
  join(run->encoder);
  join(run->audio);
}

}  // namespace halvorsine::desktop
