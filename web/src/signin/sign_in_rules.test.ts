import { describe, expect, it } from 'vitest';

import { makeClientSecret } from './client_secret';
import { identityProviderIconUrl } from './idp_icon';
import { passwordRequirements, passwordStrength } from './password_checks';
import {
  blockingFlows,
  hasValidUsernameCharacters,
  registrationFailureText,
  userIdPreview,
  usernameStateForError,
} from './registration_rules';

describe('password checks', () => {
  it.each([
    ['abcdefgh', 'weak'],
    ['abcdefg1', 'okay'],
    ['Abcdefgh12', 'strong'],
    ['Abcdefg1', 'okay'],
    ['Abc1!xyz', 'strong'],
    ['abcdefghijklmn', 'weak'],
    ['abcdefghijklm1', 'strong'],
    ['Ab1!', 'weak'],
  ])('%s is %s', (password, strength) => {
    expect(passwordStrength(password)).toBe(strength);
  });

  it('lists which requirements a password meets', () => {
    expect(passwordRequirements('abc1')).toEqual({
      length: false,
      uppercase: false,
      lowercase: true,
      number: true,
      special: false,
    });
    expect(Object.values(passwordRequirements('Abcdef1!')).every(Boolean)).toBe(true);
  });
});

describe('registration rules', () => {
  it.each([
    ['alice', true],
    ['a.b_c=d-e/f+9', true],
    ['Alice', false],
    ['al ice', false],
    ['älice', false],
  ])('user name %j valid: %s', (name, valid) => {
    expect(hasValidUsernameCharacters(name)).toBe(valid);
  });

  it('previews the user id on the chosen server', () => {
    expect(userIdPreview('  @alice ', 'https://example.org:8448')).toBe('@alice:example.org:8448');
  });

  it.each([
    { flows: [], blocked: null },
    { flows: [['m.login.dummy']], blocked: null },
    { flows: [['m.login.recaptcha', 'm.login.terms'], ['m.login.dummy']], blocked: null },
    {
      flows: [['m.login.recaptcha', 'm.login.terms'], ['m.login.email.identity']],
      blocked: 'm.login.recaptcha -> m.login.terms, m.login.email.identity',
    },
    { flows: [['m.login.dummy', 'm.login.terms']], blocked: 'm.login.dummy -> m.login.terms' },
    { flows: [[]], blocked: 'unknown' },
  ])('flows $flows block with $blocked', ({ flows, blocked }) => {
    expect(blockingFlows(flows)).toBe(blocked);
  });

  it.each([
    ['M_USER_IN_USE', 'taken', 'This username is already taken.'],
    ['M_INVALID_USERNAME', 'invalid', "This username isn't valid."],
    ['M_EXCLUSIVE', 'reserved', 'This username is reserved.'],
    ['M_WEAK_PASSWORD', 'idle', 'This password is too weak: too short'],
    ['M_FORBIDDEN', 'idle', 'Registration failed: too short'],
  ])('%s reads as %s and fails registration with %j', (errcode, state, text) => {
    expect(usernameStateForError(errcode)).toBe(state);
    expect(registrationFailureText({ errcode }, 'too short')).toBe(text);
  });
});

describe('the reset client secret', () => {
  it('draws 32 letters and digits, skipping bytes that would bias the draw', () => {
    let call = 0;
    const random = {
      getRandomValues<T extends ArrayBufferView>(array: T): T {
        const bytes = array as unknown as Uint8Array;
        // First draw: 248 and 255 are skipped; 0 → A, 61 → 9, 62 → A, 87 → Z; the rest of it
        // is 248 again; the second draw gives B.
        if (call++ === 0) bytes.set([248, 0, 255, 61, 62, 87], 0);
        else bytes.fill(1);
        if (call === 1) bytes.fill(248, 6);
        return array;
      },
    };
    const secret = makeClientSecret(random);
    expect(secret).toHaveLength(32);
    expect(secret).toBe('A9AZ' + 'B'.repeat(28));
    expect(makeClientSecret()).toMatch(/^[A-Za-z0-9]{32}$/);
  });
});

describe('identity provider icons', () => {
  it('thumbnail mxc icons on the homeserver and ignore the rest', () => {
    expect(identityProviderIconUrl('https://hs.test', 'mxc://hs.test/abc')).toBe(
      'https://hs.test/_matrix/media/v3/thumbnail/hs.test/abc?width=96&height=96&method=crop&allow_redirect=false',
    );
    expect(identityProviderIconUrl('https://hs.test', 'https://cdn.example/icon.png')).toBeNull();
    expect(identityProviderIconUrl('https://hs.test', null)).toBeNull();
  });
});
