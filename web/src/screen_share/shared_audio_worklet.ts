/** The name the shared-sound processor is registered under. */
export const SHARED_AUDIO_PROCESSOR = 'shared-audio';

/** Chunks the processor keeps at most: beyond this the oldest go, so that the shared sound
 * cannot fall far behind the picture. */
export const SHARED_AUDIO_MAX_CHUNKS = 50;

/** The audio worklet's source text. It runs in the worklet's own scope, so it is held as text
 * and loaded through a temporary object address. Each message is one chunk of interleaved
 * stereo samples; the processor plays them in order and silence while none is queued. */
export const SHARED_AUDIO_WORKLET = `
class SharedAudio extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.port.onmessage = (event) => {
      // A chunk without a whole sample frame has nothing to play.
      if (!event.data || event.data.length < 2) return;
      this.queue.push(event.data);
      while (this.queue.length > ${SHARED_AUDIO_MAX_CHUNKS}) {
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
registerProcessor('${SHARED_AUDIO_PROCESSOR}', SharedAudio);
`;
