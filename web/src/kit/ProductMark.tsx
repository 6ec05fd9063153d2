import { tokens } from '../theme/tokens';

/** The six faces of the logo on its 400 × 400 canvas (drawn 40 lower), with their colour token. */
const FACES: readonly [string, string][] = [
  ['0,280 100,320 200,270 100,230', tokens.logo.p0],
  ['100,320 300,320 200,270', tokens.logo.p1],
  ['400,280 300,320 200,270 300,230', tokens.logo.p2],
  ['100,230 200,270 230,80 200,70', tokens.logo.p3],
  ['200,270 300,230 260,75 230,80', tokens.logo.p4],
  ['200,70 230,80 260,75 300,0', tokens.logo.p5],
];

/** The product's mark in the current theme's logo colours. */
export function ProductMark({ size = 32, label }: { size?: number | string; label?: string }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 400 400"
      role={label ? 'img' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      className="hv-product-mark"
    >
      <g transform="translate(0 40)">
        {FACES.map(([points, colour]) => (
          <polygon key={points} points={points} style={{ fill: colour }} />
        ))}
      </g>
    </svg>
  );
}
