import processorSource from './shared_audio_processor.js?raw';
import processorAddress from './shared_audio_processor.js?url&no-inline';

/** The name the shared-sound processor is registered under. */
export const SHARED_AUDIO_PROCESSOR = 'shared-audio';

/** Chunks the processor keeps at most (its own file holds the same number). */
export const SHARED_AUDIO_MAX_CHUNKS = 50;

/** The processor's source text, as the worklet runs it. */
export const SHARED_AUDIO_WORKLET: string = processorSource;

/** Where the worklet loads the processor from: a file of the page's own origin, which the
 * page's script policy allows (an object address would not be). */
export const SHARED_AUDIO_WORKLET_ADDRESS: string = processorAddress;
