// @vitest-environment jsdom
import { act, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { renderWithClient } from '../room_list/test_harness';
import { entry } from '../timeline/test_entries';
import { MessageBody } from './MessageBody';

function body(id: string) {
  return (
    <MessageBody
      entry={entry({ id, content: { type: 'unableToDecrypt', reason: 'unknown' } })}
      ownUserId="@alice:hs.test"
      senderName="Bob"
      encrypted
      isDecrypting={false}
      isRedacted={false}
      optimisticBody={null}
      galleryEvents={null}
      cover={null}
      onReveal={() => {}}
    />
  );
}

describe('an undecryptable message whose key has not come', () => {
  it("follows this session's verification, from one status watch for every message", async () => {
    const t = await renderWithClient(
      <>
        {body('$one')}
        {body('$two')}
      </>,
    );
    await act(async () => {});
    // Before the status is known the text promises nothing.
    expect(screen.getAllByText("Couldn't decrypt this message on this device")).toHaveLength(2);
    expect(t.core.callsTo('HalvorClient.watchEncryptionStatus')).toHaveLength(1);

    await act(async () => t.emit('HalvorClient.watchEncryptionStatus', { deviceVerified: true, recovery: 'enabled' }));
    expect(screen.getAllByText('Waiting for the key for this message')).toHaveLength(2);

    await act(async () => t.emit('HalvorClient.watchEncryptionStatus', { deviceVerified: false, recovery: 'unknown' }));
    expect(screen.getAllByText('Verify this session to read this message')).toHaveLength(2);
  });
});
