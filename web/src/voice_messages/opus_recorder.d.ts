declare module 'opus-recorder' {
  export interface RecorderConfig {
    encoderPath?: string;
    sourceNode?: MediaStreamAudioSourceNode;
    encoderSampleRate?: number;
    numberOfChannels?: number;
    encoderApplication?: number;
    encoderBitRate?: number;
    encoderFrameSize?: number;
    encoderComplexity?: number;
    resampleQuality?: number;
    streamPages?: boolean;
    monitorGain?: number;
    recordingGain?: number;
  }

  export default class Recorder {
    constructor(config?: RecorderConfig);
    static isRecordingSupported(): boolean;
    readonly encodedSamplePosition: number;
    ondataavailable: (data: Uint8Array) => void;
    onstop: () => void;
    start(): Promise<void>;
    stop(): void;
    pause(flush?: boolean): Promise<void> | void;
    resume(): void;
    close(): void;
  }
}
