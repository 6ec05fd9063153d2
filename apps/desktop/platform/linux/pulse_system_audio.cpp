/*
 * Records other programs' playback through PulseAudio and sends it on as one steady stream. One
 * thread runs a PulseAudio main loop, and every callback runs inside it, so the maps, mixer and
 * counters need no lock; only the stop flag comes from outside. Once the context is ready, each
 * playing stream passes through on_input, on_sink and open, which attaches a monitor stream to it.
 * Its samples go into the mixer in on_read, and a repeating timer takes out the frames that are
 * due and sends them.
 */
#include "apps/desktop/platform/linux/pulse_system_audio.hpp"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "apps/desktop/capture/sound_mixer.hpp"

namespace halvorsine::desktop {

namespace {

// Both the timer period and the fragment size asked of the server.
constexpr pa_usec_t kTick = 10 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kConnectTimeout = 10 * PA_USEC_PER_SEC;

// The parent of a process, from the fourth field of /proc/<pid>/stat (after the command name
// in parentheses, which may itself hold spaces and parentheses).
std::optional<long> parent_process(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Searching from the end copes with a name holding parentheses: "42 (a) b) S 17" leaves " S 17",
  // so the parent is 17. A process that is gone gives an empty text and no parent.
  const auto end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos)
    return std::nullopt;
  std::istringstream fields(stat.substr(end_of_name + 1));
  std::string state;
  long parent = 0;
  if (!(fields >> state >> parent))
    return std::nullopt;
  return parent;
}

// Whether a playing stream belongs to this program or a process it started.
bool ours(const pa_sink_input_info& input) {
  const char* pid_text = pa_proplist_gets(input.proplist, PA_PROP_APPLICATION_PROCESS_ID);
  // A stream that names no process, or whose id is not wholly a number, counts as another
  // program's and is recorded.
  if (!pid_text)
    return false;
  char* end = nullptr;
  const long pid = std::strtol(pid_text, &end, 10);
  if (end == pid_text || *end != '\0')
    return false;
  return in_process_tree(pid, static_cast<long>(getpid()), parent_process);
}

// One recording session on the sound server: a monitor stream on every other program's
// playing stream, mixed into one stream on a 10 ms clock. Runs on the calling thread.
class SystemSound {
 public:
  SystemSound(std::shared_ptr<ShellChannel> out, CaptureStopFlag stop)
      : out_(std::move(out)), stop_(std::move(stop)) {}

  // Streams go before the context and the context before the loop, since each relies on the next.
  // Callbacks are cleared first because disconnecting changes the state and would call back into
  // an object being destroyed.
  ~SystemSound() {
    for (auto& [input, stream] : streams_) {
      pa_stream_set_read_callback(stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_)
      pa_mainloop_free(loop_);
  }

  // Records until stopped; answers the sound server's error text when it could not.
  std::optional<std::string> run() {
    loop_ = pa_mainloop_new();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Halvorsine");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Halvorsine", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(context_, on_context_state, this);
    pa_context_set_subscribe_callback(context_, on_event, this);
    // A null server name means the default one, which PULSE_SERVER can override. NOAUTOSPAWN keeps
    // the library from starting a server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return pa_strerror(pa_context_errno(context_));
    connect_deadline_ = pa_rtclock_now() + kConnectTimeout;
    // The timer starts before the connection is ready, so a stop request and the connection
    // timeout are noticed while still connecting.
    pa_context_rttime_new(context_, pa_rtclock_now() + kTick, on_tick, this);
    int result = 0;
    // Each iteration blocks until something happens; the timer wakes it about every 10 ms until
    // finish sets done_.
    while (!done_ && pa_mainloop_iterate(loop_, 1, &result) >= 0) {
    }
    return error_;
  }

 private:
  // Carried through the sink lookup, whose answer does not say which playing stream it was asked
  // for.
  struct SinkRequest {
    SystemSound* self;
    std::uint32_t input;
  };

  // The first call decides the outcome: an error arriving after a normal end is dropped.
  void finish(std::optional<std::string> error = std::nullopt) {
    if (!done_)
      error_ = std::move(error);
    done_ = true;
    pa_mainloop_quit(loop_, 0);
  }

  static void on_context_state(pa_context* context, void* data) {
    auto* self = static_cast<SystemSound*>(data);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        self->ready_at_ = pa_rtclock_now();
        // Subscribing before listing means a stream that starts in between is not missed. One
        // reported by both is caught by the checks in on_input and open.
        pa_operation_unref(
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
        pa_operation_unref(pa_context_get_sink_input_info_list(context, on_input, self));
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->finish(pa_strerror(pa_context_errno(context)));
        break;
      default:
        break;
    }
  }

  static void on_event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                       void* data) {
    auto* self = static_cast<SystemSound*>(data);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
      return;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
      self->close(index);
      return;
    }
    // New and changed streams take the same path, so a stream whose recording was closed can be
    // picked up again at its next change.
    pa_operation_unref(pa_context_get_sink_input_info(context, index, on_input, self));
  }

  static void on_input(pa_context* context, const pa_sink_input_info* input, int end, void* data) {
    auto* self = static_cast<SystemSound*>(data);
    if (end || !input || self->streams_.count(input->index) || ours(*input))
      return;
    // A monitor stream records from the monitor of the sink the stream plays on.
    pa_operation_unref(pa_context_get_sink_info_by_index(context, input->sink, on_sink,
                                                         new SinkRequest{self, input->index}));
  }

  static void on_sink(pa_context*, const pa_sink_info* sink, int end, void* data) {
    // The callback runs once for the sink and once more with `end` set, or just with `end` on
    // failure, so the request is freed only there.
    auto* request = static_cast<SinkRequest*>(data);
    if (end) {
      delete request;
      return;
    }
    if (sink)
      request->self->open(request->input, sink->monitor_source_name);
  }

  void open(std::uint32_t input, const char* monitor) {
    // Two lookups for the same stream can be under way at once; the second to arrive stops here.
    if (streams_.count(input))
      return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kSoundRate, kSoundChannels};
    pa_stream* stream = pa_stream_new(context_, "Shared system sound", &spec, nullptr);
    if (!stream)
      return;
    // Must precede the connect call: it narrows the recording from everything on the sink to this
    // one stream.
    pa_stream_set_monitor_stream(stream, input);
    pa_stream_set_read_callback(stream, on_read, this);
    pa_stream_set_state_callback(stream, on_stream_state, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    // At 48 kHz stereo float, 10 ms is 480 frames of 8 bytes, or 3840 bytes.
    buffer.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kTick, &spec));
    if (pa_stream_connect_record(
            stream, monitor, &buffer,
            static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY)) < 0) {
      pa_stream_unref(stream);
      return;
    }
    streams_[input] = stream;
  }

  void close(std::uint32_t input) {
    const auto found = streams_.find(input);
    if (found == streams_.end())
      return;
    // Without clearing the callbacks first, disconnecting would report TERMINATED and re-enter
    // this method through on_stream_state.
    pa_stream_set_read_callback(found->second, nullptr, nullptr);
    pa_stream_set_state_callback(found->second, nullptr, nullptr);
    pa_stream_disconnect(found->second);
    pa_stream_unref(found->second);
    streams_.erase(found);
    // Drops the mixer's entry for the input along with its stream.
    mixer_.remove(input);
  }

  static void on_stream_state(pa_stream* stream, void* data) {
    const auto state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
      static_cast<SystemSound*>(data)->close(pa_stream_get_monitor_stream(stream));
  }

  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<SystemSound*>(data);
    const std::uint32_t input = pa_stream_get_monitor_stream(stream);
    while (pa_stream_readable_size(stream) > 0) {
      const void* bytes = nullptr;
      std::size_t length = 0;
      // A length of zero means that nothing is buffered, and then there is no fragment to drop.
      if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0)
        return;
      if (bytes) {
        // The mixer counts single floats, not frames: 3840 bytes are 960 samples.
        self->mixer_.add(input, static_cast<const float*>(bytes), length / sizeof(float));
      } else {
        // A hole in the stream plays as silence.
        const std::vector<float> silence(length / sizeof(float), 0.0f);
        self->mixer_.add(input, silence.data(), silence.size());
      }
      // Holes must be dropped too, otherwise the next peek returns the same fragment again.
      pa_stream_drop(stream);
    }
  }

  // The timer fires once per arming, so each path that goes on must reach the restart at the end,
  // and the paths that finish leave it unarmed.
  static void on_tick(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* data) {
    auto* self = static_cast<SystemSound*>(data);
    if (self->stop_->load()) {
      self->finish();
      return;
    }
    const pa_usec_t now = pa_rtclock_now();
    // Zero means the context has not become ready yet.
    if (!self->ready_at_) {
      if (now > self->connect_deadline_) {
        self->finish("timed out connecting to the sound server");
        return;
      }
    } else if (!self->send_due(now)) {
      self->finish();
      return;
    }
    pa_context_rttime_restart(self->context_, event, now + kTick);
  }

  // Sends the frames due by the clock since the server was ready; false once `out` refuses.
  bool send_due(pa_usec_t now) {
    // Counting from the start rather than per tick keeps rounding and late ticks from adding up.
    // If 480 frames were sent at 10 ms and the next tick comes at 25.3 ms, 1214 are due in total
    // and 734 are sent now.
    const auto due_total = (now - ready_at_) * kSoundRate / PA_USEC_PER_SEC;
    if (due_total <= sent_frames_)
      return true;
    const auto frames = static_cast<std::size_t>(due_total - sent_frames_);
    sent_frames_ = due_total;
    const auto samples = mixer_.mix(frames);
    std::vector<std::uint8_t> chunk(samples.size() * sizeof(float));
    std::memcpy(chunk.data(), samples.data(), chunk.size());  // the host is little-endian
    return out_->send_binary(std::move(chunk));
  }

  std::shared_ptr<ShellChannel> out_;
  CaptureStopFlag stop_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  // Keyed by the index of the playing stream; each entry holds one stream reference, released in
  // close or the destructor.
  std::map<std::uint32_t, pa_stream*> streams_;
  SoundMixer mixer_;
  pa_usec_t connect_deadline_ = 0;
  pa_usec_t ready_at_ = 0;
  // Frames handed out since ready_at_, the base for what send_due still owes.
  std::uint64_t sent_frames_ = 0;
  bool done_ = false;
  std::optional<std::string> error_;
};

}  // namespace

// The lambda holds its own shares of the channel and the flag, so both outlive the caller's
// copies. The session is built, run and destroyed on the new thread.
std::thread start_pulse_system_audio(std::shared_ptr<ShellChannel> out, CaptureStopFlag stop) {
  return std::thread([out = std::move(out), stop = std::move(stop)] {
    SystemSound sound(out, stop);
    if (auto error = sound.run())
      std::cerr << "[screen share] no system audio: " << *error << '\n';
  });
}

}  // namespace halvorsine::desktop
