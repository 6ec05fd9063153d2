/** The account's push rules for the notifications page: loaded when the page opens and again
 * after every change, one change at a time. */
import { useCallback, useEffect, useRef, useState } from 'react';

import { errorText } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { ruleSetOf, type PushRuleSet } from './push_rule_groups';

export interface PushRulesState {
  /** Null until the first load answered. */
  rules: PushRuleSet | null;
  busy: boolean;
  error: string | null;
  /** Runs a change, then loads the rules again; the error of either is shown. */
  change(action: () => Promise<unknown>): Promise<void>;
}

export function usePushRules(): PushRulesState {
  const client = useClient();
  const [rules, setRules] = useState<PushRuleSet | null>(null);
  const [busy, setBusy] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);

  const load = useCallback(async () => {
    try {
      const document = await client.pushRules<unknown>();
      if (live.current) setRules(ruleSetOf(document));
    } catch (failure) {
      if (live.current) setError(errorText(failure));
    }
  }, [client]);

  useEffect(() => {
    live.current = true;
    void load().finally(() => live.current && setBusy(false));
    return () => {
      live.current = false;
    };
  }, [load]);

  const change = useCallback(
    async (action: () => Promise<unknown>) => {
      setBusy(true);
      setError(null);
      try {
        await action();
      } catch (failure) {
        if (live.current) setError(errorText(failure));
      }
      await load();
      if (live.current) setBusy(false);
    },
    [load],
  );

  return { rules, busy, error, change };
}
