/** The main values of each colour theme, in the order the appearance settings show them. The
 * style sheet's theme classes set the same colours as custom properties; this copy feeds what is
 * drawn in code: the theme swatches, the title bar colour handed to the shell, and effects. */

export interface ThemeValues {
  /** A light theme: light colour scheme, and embedded widgets are asked for their light look. */
  light: boolean;
  color: {
    bgPrimary: string;
    bgSecondary: string;
    bgTertiary: string;
    bgInput: string;
    bgHover: string;
    bgActive: string;
    accent: string;
    /** Red, green, blue as "r, g, b", for use inside rgba(). */
    accentRgb: string;
    accentHover: string;
    link: string;
    textPrimary: string;
    textSecondary: string;
    textMuted: string;
    border: string;
    messageMine: string;
    messageOther: string;
    mention: string;
    error: string;
    danger: string;
    success: string;
    warning: string;
    glow1: string;
    glow2: string;
  };
  logo: { p0: string; p1: string; p2: string; p3: string; p4: string; p5: string; hover: string; hoverGlow: string };
  /** The eight username colours, c1 to c8. */
  username: readonly string[];
}

/** Values shared by every theme. */
export const THEME_RADII = { sm: 4, md: 8, lg: 18 } as const;
export const THEME_BODY_FONT = "'Roboto', sans-serif";

export const THEME_VALUES = {
  Carbon: {
    light: false,
    color: {
      bgPrimary: '#11111e',
      bgSecondary: '#1c1c30',
      bgTertiary: '#252540',
      bgInput: '#1a1a2e',
      bgHover: '#ffffff0d',
      bgActive: '#5865f233',
      accent: '#5865f2',
      accentRgb: '88, 101, 242',
      accentHover: '#4752c4',
      link: '#4ea8ff',
      textPrimary: '#e8e8f0',
      textSecondary: '#bbc',
      textMuted: '#8e8ea8',
      border: '#2e2e50',
      messageMine: '#3a3f9e',
      messageOther: '#252540',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#b94a48',
      success: '#3ba55d',
      warning: '#ff9d00',
      glow1: '#5865f214',
      glow2: '#5865f20d',
    },
    logo: { p0: '#6a329f', p1: '#784cc8', p2: '#6a329f', p3: '#784cc8', p4: '#5e3079', p5: '#885ee7', hover: '#9b75f0', hoverGlow: '#9b75f099' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Pewter: {
    light: false,
    color: {
      bgPrimary: '#1e1f22',
      bgSecondary: '#2b2d31',
      bgTertiary: '#383a40',
      bgInput: '#232428',
      bgHover: '#ffffff0a',
      bgActive: '#5865f233',
      accent: '#5865f2',
      accentRgb: '88, 101, 242',
      accentHover: '#4752c4',
      link: '#4ea8ff',
      textPrimary: '#dbdee1',
      textSecondary: '#b8bcc2',
      textMuted: '#949ba4',
      border: '#3f4147',
      messageMine: '#3c45a5',
      messageOther: '#383a40',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#da373c',
      success: '#23a55a',
      warning: '#f0b232',
      glow1: '#5865f20f',
      glow2: '#5865f20a',
    },
    logo: { p0: '#6d7178', p1: '#8e9297', p2: '#6d7178', p3: '#8e9297', p4: '#4e5157', p5: '#b5bac1', hover: '#cdd1d7', hoverGlow: '#cdd1d799' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Umbra: {
    light: false,
    color: {
      bgPrimary: '#0b0b0d',
      bgSecondary: '#111114',
      bgTertiary: '#1a1a1f',
      bgInput: '#0e0e11',
      bgHover: '#ffffff0b',
      bgActive: '#5865f233',
      accent: '#5865f2',
      accentRgb: '88, 101, 242',
      accentHover: '#4752c4',
      link: '#4ea8ff',
      textPrimary: '#e3e3e8',
      textSecondary: '#b7b7c0',
      textMuted: '#8b8b98',
      border: '#222228',
      messageMine: '#2c3280',
      messageOther: '#1a1a1f',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#c93b3b',
      success: '#3ba55d',
      warning: '#ff9d00',
      glow1: '#5865f20f',
      glow2: '#5865f20a',
    },
    logo: { p0: '#4752c4', p1: '#5865f2', p2: '#4752c4', p3: '#5865f2', p4: '#363e99', p5: '#7983f5', hover: '#9aa2f8', hoverGlow: '#9aa2f899' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Eclipse: {
    light: false,
    color: {
      bgPrimary: '#000',
      bgSecondary: '#050507',
      bgTertiary: '#121216',
      bgInput: '#08080a',
      bgHover: '#ffffff0d',
      bgActive: '#8b5cf633',
      accent: '#8b5cf6',
      accentRgb: '139, 92, 246',
      accentHover: '#7c4dea',
      link: '#4ea8ff',
      textPrimary: '#ececf1',
      textSecondary: '#bbbbc4',
      textMuted: '#8a8a96',
      border: '#1c1c22',
      messageMine: '#3b2475',
      messageOther: '#121216',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#c93b3b',
      success: '#3ba55d',
      warning: '#ff9d00',
      glow1: '#8b5cf60f',
      glow2: '#8b5cf608',
    },
    logo: { p0: '#6d3fd6', p1: '#8b5cf6', p2: '#6d3fd6', p3: '#8b5cf6', p4: '#4c2a9e', p5: '#a78bfa', hover: '#c4b1fc', hoverGlow: '#c4b1fc99' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Parrot: {
    light: false,
    color: {
      bgPrimary: '#0d1117',
      bgSecondary: '#161b22',
      bgTertiary: '#21262d',
      bgInput: '#0d1117',
      bgHover: '#3fb95014',
      bgActive: '#3fb9502e',
      accent: '#3fb950',
      accentRgb: '63, 185, 80',
      accentHover: '#56d364',
      link: '#4ea8ff',
      textPrimary: '#e6edf3',
      textSecondary: '#b8c0c8',
      textMuted: '#8b949e',
      border: '#30363d',
      messageMine: '#0f2d1a',
      messageOther: '#1c2128',
      mention: '#f06428',
      error: '#f85149',
      danger: '#f85149',
      success: '#3fb950',
      warning: '#e3a008',
      glow1: '#3fb95014',
      glow2: '#3fb9500d',
    },
    logo: { p0: '#1e5128', p1: '#34743e', p2: '#1e5128', p3: '#34743e', p4: '#123c12', p5: '#4ba157', hover: '#79c183', hoverGlow: '#79c18399' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Hallow: {
    light: false,
    color: {
      bgPrimary: '#170f07',
      bgSecondary: '#22160c',
      bgTertiary: '#2e1e11',
      bgInput: '#1f140a',
      bgHover: '#ff7b0014',
      bgActive: '#ff7b002e',
      accent: '#ff7b00',
      accentRgb: '255, 123, 0',
      accentHover: '#ff9d00',
      link: '#4ea8ff',
      textPrimary: '#f2e6da',
      textSecondary: '#cdb8a6',
      textMuted: '#a88a72',
      border: '#3a2818',
      messageMine: '#8f4000',
      messageOther: '#2e1e11',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#c0392b',
      success: '#3ba55d',
      warning: '#ff9d00',
      glow1: '#ff7b0014',
      glow2: '#ff7b000d',
    },
    logo: { p0: '#d95b00', p1: '#ff7b00', p2: '#d95b00', p3: '#ff7b00', p4: '#993d00', p5: '#ff9d00', hover: '#ffb84d', hoverGlow: '#ffb84d99' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Garnet: {
    light: false,
    color: {
      bgPrimary: '#140a0c',
      bgSecondary: '#1f0f13',
      bgTertiary: '#2b151a',
      bgInput: '#1a0c10',
      bgHover: '#e23d5514',
      bgActive: '#e23d552e',
      accent: '#e23d55',
      accentRgb: '226, 61, 85',
      accentHover: '#f05a70',
      link: '#4ea8ff',
      textPrimary: '#f3e4e7',
      textSecondary: '#d2b6bc',
      textMuted: '#b08990',
      border: '#3d1d24',
      messageMine: '#8a1e30',
      messageOther: '#2b151a',
      mention: '#f06428',
      error: '#ff6b6b',
      danger: '#c0392b',
      success: '#3ba55d',
      warning: '#ff9d00',
      glow1: '#e23d5514',
      glow2: '#e23d550d',
    },
    logo: { p0: '#b82a42', p1: '#e23d55', p2: '#b82a42', p3: '#e23d55', p4: '#7e1a2c', p5: '#f05a70', hover: '#f5808f', hoverGlow: '#f5808f99' },
    username: ['#4ea8ff', '#d66bd1', '#2bd4a0', '#ff6b92', '#ff9a4d', '#3fd3d6', '#8c87ff', '#8fdb4a'],
  },
  Ethereal: {
    light: true,
    color: {
      bgPrimary: '#fff',
      bgSecondary: '#f5f3ff',
      bgTertiary: '#ede9fe',
      bgInput: '#fff',
      bgHover: '#6366f112',
      bgActive: '#6366f124',
      accent: '#6366f1',
      accentRgb: '99, 102, 241',
      accentHover: '#4f46e5',
      link: '#1f6fd1',
      textPrimary: '#1a1a2e',
      textSecondary: '#42425c',
      textMuted: '#6b6b8a',
      border: '#e5e3f0',
      messageMine: '#ddd9fb',
      messageOther: '#ede9fe',
      mention: '#f06428',
      error: '#dc2626',
      danger: '#b91c1c',
      success: '#16a34a',
      warning: '#d97706',
      glow1: '#6366f114',
      glow2: '#6366f10a',
    },
    logo: { p0: '#4f46e5', p1: '#6366f1', p2: '#4f46e5', p3: '#6366f1', p4: '#3730a3', p5: '#8b8df7', hover: '#a5a7fa', hoverGlow: '#a5a7fa99' },
    username: ['#1f6fd1', '#a3329f', '#0a8f68', '#d23f69', '#c75a12', '#14898c', '#4f49e0', '#4a8f12'],
  },
  Blossom: {
    light: true,
    color: {
      bgPrimary: '#fff',
      bgSecondary: '#fff1f5',
      bgTertiary: '#fde2ea',
      bgInput: '#fff',
      bgHover: '#d6457a12',
      bgActive: '#d6457a24',
      accent: '#d6457a',
      accentRgb: '214, 69, 122',
      accentHover: '#bd3568',
      link: '#1f6fd1',
      textPrimary: '#2d1a22',
      textSecondary: '#5c404a',
      textMuted: '#8a6573',
      border: '#f6d5df',
      messageMine: '#fbd3e0',
      messageOther: '#fde2ea',
      mention: '#f06428',
      error: '#dc2626',
      danger: '#b91c1c',
      success: '#16a34a',
      warning: '#d97706',
      glow1: '#d6457a14',
      glow2: '#d6457a0a',
    },
    logo: { p0: '#b8325f', p1: '#d6457a', p2: '#b8325f', p3: '#d6457a', p4: '#7f1f42', p5: '#e9729c', hover: '#f097b6', hoverGlow: '#f097b699' },
    username: ['#1f6fd1', '#a3329f', '#0a8f68', '#d23f69', '#c75a12', '#14898c', '#4f49e0', '#4a8f12'],
  },
} as const satisfies Record<string, ThemeValues>;
