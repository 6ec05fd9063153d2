// @vitest-environment jsdom
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { entryFor } from '../../accounts/test_accounts';
import type { EncryptionStatus } from '../../recovery/encryption_facts';
import { renderWithClient } from '../../room_list/test_harness';
import { EncryptionPage } from '../pages/EncryptionPage';

const status = (change: Partial<EncryptionStatus>): EncryptionStatus => ({
  recovery: 'disabled',
  deviceVerified: true,
  backupEnabled: false,
  crossSigningComplete: true,
  ...change,
});

function renderPage(encryption: EncryptionStatus, hasIdentity = true, backupOnServer = false) {
  return renderWithClient(<EncryptionPage />, {
    overrides: {
      'HalvorClient.encryptionStatus': () => encryption,
      'HalvorClient.userTrust': () => ({ hasIdentity }),
      'HalvorClient.keyBackupExistsOnServer': () => backupOnServer,
    },
  });
}

describe('the encryption page', () => {
  it.each([
    ['an account without an identity', status({ recovery: 'disabled' }), false, false, ['Set up encryption'], ['Reset identity', 'Set up recovery']],
    ['an account without recovery', status({ recovery: 'disabled' }), true, true, ['Set up recovery', 'Reset identity'], ['Change recovery key']],
    ['a session that has not unlocked recovery', status({ recovery: 'incomplete', deviceVerified: false }), true, true, ['Use recovery key'], ['Set up recovery']],
    ['a session with recovery', status({ recovery: 'enabled', backupEnabled: true }), true, true, ['Change recovery key', 'Reset identity'], ['Set up encryption']],
  ])('offers what fits %s', async (_name, encryption, hasIdentity, backup, shown, hidden) => {
    await renderPage(encryption, hasIdentity, backup);
    for (const name of shown) await screen.findByRole('button', { name });
    for (const name of hidden) expect(screen.queryByRole('button', { name })).toBeNull();
  });

  it('says whether this session uses the key backup', async () => {
    await renderPage(status({ recovery: 'incomplete', backupEnabled: false }), true, true);
    await screen.findByText(/backed up, but this session doesn't use the backup yet/);
  });

  it('writes the unverified-sessions choice into the account and offers the reload', async () => {
    const t = await renderPage(status({ recovery: 'enabled' }));
    await t.registry.put(entryFor('alice'));
    fireEvent.click(await screen.findByRole('switch', { name: 'Never send keys to unverified sessions' }));
    await screen.findByText('The change takes effect after a reload. Reload now?');
    await waitFor(async () => expect((await t.registry.entry('@alice:hs.test'))?.store.excludeInsecureDevices).toBe(true));
  });
});
