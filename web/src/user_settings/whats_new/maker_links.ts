/** The maker's addresses the settings pages link to, opened in the system browser. */
export const MAKER_LINKS = {
  website: 'https://halvorsine.org/',
  sourceCode: 'https://github.com/halvorsine/halvorsine',
  donate: 'https://halvorsine.org/donate',
  releaseNotes: 'https://halvorsine.org/releases',
  privacyPolicy: 'https://halvorsine.org/privacy',
  matrixSdk: 'https://github.com/matrix-org/matrix-rust-sdk',
  iconSet: 'https://tabler.io/icons',
} as const;
