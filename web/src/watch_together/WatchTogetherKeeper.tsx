/** Runs the watch-together protocol for as long as a call controller exists, and holds the start
 * dialog. */
import { useEffect } from 'react';

import { useCallManager, useCallState } from '../calls/call_context';
import { playSound } from '../notifications/sounds';
import { WatchStartDialog } from './WatchStartDialog';
import { watchTogether } from './watch_together_store';
import { watchTogetherSync } from './watch_together_sync';

export function WatchTogetherKeeper() {
  const manager = useCallManager();
  useCallState();
  const controller = manager?.getController() ?? null;
  useEffect(() => {
    if (!manager || !controller) return;
    const sync = watchTogetherSync(controller, {
      ownUserId: manager.ownUser(),
      onChange: (state) => watchTogether.setShared(state),
      playStartSound: () => playSound('watch-together-start'),
    });
    watchTogether.begin(sync.operations);
    return () => {
      sync.dispose();
      watchTogether.end();
    };
  }, [manager, controller]);
  return <WatchStartDialog />;
}
