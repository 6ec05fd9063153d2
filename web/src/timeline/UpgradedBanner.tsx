/** The notice of a room that was replaced by a newer one, with the way into its successor. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { errorText, useToast } from '../feedback';
import { Button } from '../kit/Button';
import type { HalvorClient } from '../rpc';

export function UpgradedBanner({ client, roomId }: { client: HalvorClient; roomId: string }) {
  const { t } = useTranslation();
  const toast = useToast();
  const navigate = useNavigate();
  const [joining, setJoining] = useState(false);
  const join = async () => {
    setJoining(true);
    try {
      const successor = await client.joinUpgradedRoom<string>(roomId);
      navigate(`/r/${encodeURIComponent(successor)}`);
    } catch (error) {
      toast.error(t('explore.joinFailed', { error: errorText(error) }));
    } finally {
      setJoining(false);
    }
  };
  return (
    <div className="hv-upgraded-banner" role="status">
      <span>{t('timeline.roomUpgraded')}</span>
      <Button size="sm" onClick={() => void join()} disabled={joining}>
        {joining ? t('explore.joining') : t('timeline.viewNewRoom')}
      </Button>
    </div>
  );
}
