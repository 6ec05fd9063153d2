/** A waveform as rounded bars: played bars in the accent colour, the rest faint; a click seeks
 * to its place. */
import type { MouseEvent } from 'react';

const WIDTH = 280;
const GAP = 2;
/** Bars stay thin when there are few of them, spread over the whole width. */
const BAR_MAX = 4;

export interface WaveformBarsProps {
  /** Values from 0 to 1. */
  values: readonly number[];
  /** How much has been played, from 0 to 1. */
  played: number;
  height?: number;
  onSeek?(fraction: number): void;
  label?: string;
}

export function WaveformBars({ values, played, height = 32, onSeek, label }: WaveformBarsProps) {
  const count = Math.max(1, values.length);
  const barWidth = Math.min(BAR_MAX, Math.max(1, (WIDTH - GAP * (count - 1)) / count));
  const step = WIDTH / count;
  const seek = (event: MouseEvent<SVGSVGElement>) => {
    if (!onSeek) return;
    const box = event.currentTarget.getBoundingClientRect();
    onSeek(Math.max(0, Math.min(1, (event.clientX - box.left) / box.width)));
  };
  return (
    <svg
      className="hv-waveform"
      viewBox={`0 0 ${WIDTH} ${height}`}
      preserveAspectRatio="none"
      height={height}
      role={onSeek ? 'slider' : 'img'}
      aria-label={label}
      aria-valuemin={onSeek ? 0 : undefined}
      aria-valuemax={onSeek ? 100 : undefined}
      aria-valuenow={onSeek ? Math.round(played * 100) : undefined}
      onClick={seek}
    >
      {values.map((value, index) => {
        const barHeight = Math.max(Math.sqrt(value) * (height - 4), 2);
        const x = index * step + (step - barWidth) / 2;
        return (
          <rect
            key={index}
            x={x}
            y={(height - barHeight) / 2}
            width={barWidth}
            height={barHeight}
            rx={2}
            className={(index + 0.5) / count <= played ? 'hv-waveform-played' : 'hv-waveform-rest'}
          />
        );
      })}
    </svg>
  );
}
