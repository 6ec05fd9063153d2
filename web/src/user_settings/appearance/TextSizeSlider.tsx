import { DEFAULT_TEXT_SIZE, TEXT_SIZE_STOPS, nearestStopIndex } from './text_size';

/** The chat text size: a slider over the fixed stops; a double click goes back to the default. */
export function TextSizeSlider({ value, onChange, label }: { value: number; onChange(size: number): void; label: string }) {
  const index = nearestStopIndex(value);
  return (
    <div className="hv-text-size">
      <span className="hv-text-size-end" aria-hidden="true" style={{ fontSize: 12 }}>
        A
      </span>
      <input
        type="range"
        className="hv-text-size-slider"
        min={0}
        max={TEXT_SIZE_STOPS.length - 1}
        step={1}
        value={index}
        aria-label={label}
        aria-valuetext={`${value} px`}
        onChange={(event) => onChange(TEXT_SIZE_STOPS[Number(event.target.value)])}
        onMouseDown={(event) => {
          // The second press of a double click goes back to the default; held from moving the
          // thumb, or the click's own position would win.
          if (event.detail === 2) {
            event.preventDefault();
            onChange(DEFAULT_TEXT_SIZE);
          }
        }}
      />
      <span className="hv-text-size-end" aria-hidden="true" style={{ fontSize: 20 }}>
        A
      </span>
      <output className="hv-text-size-value">{value} px</output>
    </div>
  );
}
