/** A volume from 0 to its maximum, in percent; the percentage shows while dragging, and a double
 * click sets it back to 100 %. */
import { useState } from 'react';

export function VolumeSlider({
  label,
  value,
  max = 1,
  disabled,
  onChange,
}: {
  label: string;
  value: number;
  max?: number;
  disabled?: boolean;
  onChange(value: number): void;
}) {
  const [current, setCurrent] = useState(Math.round(value * 100));
  const [dragging, setDragging] = useState(false);
  const set = (percent: number) => {
    setCurrent(percent);
    onChange(percent / 100);
  };
  return (
    <label className="hv-call-volume" onClick={(event) => event.stopPropagation()}>
      <span className="hv-call-volume-label">{label}</span>
      <span className="hv-call-volume-track">
        <input
          type="range"
          min={0}
          max={max * 100}
          step={1}
          value={current}
          disabled={disabled}
          aria-label={label}
          onChange={(event) => set(Number(event.target.value))}
          onPointerDown={() => setDragging(true)}
          onPointerUp={() => setDragging(false)}
          onDoubleClick={() => set(100)}
        />
        {dragging && <span className="hv-call-volume-bubble">{current}%</span>}
      </span>
    </label>
  );
}
