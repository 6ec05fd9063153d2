/** The design tokens for inline styles: each entry is a `var(...)` reference to the custom
 * property of the current theme, so inline colours follow the theme like the style sheets. */
const token = (name: string) => `var(--hv-${name})`;

export const tokens = {
  color: {
    bgPrimary: token('color-bg-app'),
    bgSecondary: token('color-bg-surface'),
    bgTertiary: token('color-bg-raised'),
    bgInput: token('color-bg-input'),
    bgHover: token('color-bg-hover'),
    bgActive: token('color-bg-active'),
    accent: token('color-accent-default'),
    accentRgb: token('accent-rgb'),
    accentHover: token('color-accent-hover'),
    link: token('color-text-link'),
    textPrimary: token('color-text-primary'),
    textSecondary: token('color-text-secondary'),
    textMuted: token('color-text-muted'),
    border: token('color-border-default'),
    messageMine: token('color-message-mine'),
    messageOther: token('color-message-other'),
    mention: token('color-status-mention'),
    error: token('color-status-error'),
    danger: token('color-status-danger'),
    success: token('color-status-success'),
    warning: token('color-status-warning'),
    glow1: token('color-accent-glow1'),
    glow2: token('color-accent-glow2'),
  },
  username: {
    c1: token('color-username-c1'),
    c2: token('color-username-c2'),
    c3: token('color-username-c3'),
    c4: token('color-username-c4'),
    c5: token('color-username-c5'),
    c6: token('color-username-c6'),
    c7: token('color-username-c7'),
    c8: token('color-username-c8'),
  },
  logo: {
    p0: token('color-logo-p0'),
    p1: token('color-logo-p1'),
    p2: token('color-logo-p2'),
    p3: token('color-logo-p3'),
    p4: token('color-logo-p4'),
    p5: token('color-logo-p5'),
    hover: token('color-logo-hover'),
    hoverGlow: token('color-logo-hover-glow'),
  },
  radius: {
    sm: token('radius-sm'),
    md: token('radius-md'),
    lg: token('radius-xl'),
  },
  font: {
    body: token('font-family-body'),
  },
} as const;

/** The default theme's main values, for what is drawn in code rather than styled (the title
 * bar colour handed to the shell, for one). */
export const CARBON = {
  name: 'Carbon',
  bgPrimary: '#11111e',
  bgSecondary: '#1c1c30',
  bgTertiary: '#252540',
  accent: '#5865f2',
  textPrimary: '#e8e8f0',
} as const;
