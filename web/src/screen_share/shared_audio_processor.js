// The shared-sound processor, run in the audio worklet's own scope. Each message is one chunk of
// interleaved stereo samples; the processor plays them in order and silence while none is
// queued. It keeps at most 50 chunks, dropping the oldest, so that the shared sound cannot fall
// far behind the picture. Loaded from the page's own origin, as the page's scripts are.
class SharedAudio extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.port.onmessage = (event) => {
      // A chunk without a whole sample frame has nothing to play.
      if (!event.data || event.data.length < 2) return;
      this.queue.push(event.data);
      while (this.queue.length > 50) {
        this.queue.shift();
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0];
    const right = output[1] || output[0];
    for (let i = 0; i < left.length; i++) {
      const chunk = this.queue[0];
      if (!chunk) {
        left[i] = 0;
        right[i] = 0;
        continue;
      }
      left[i] = chunk[this.offset];
      right[i] = chunk[this.offset + 1];
      this.offset += 2;
      if (this.offset + 1 >= chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    return true;
  }
}
registerProcessor('shared-audio', SharedAudio);
