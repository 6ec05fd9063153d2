/** Interactive re-authentication of a guarded account operation: the operation is called
 * without an answer first; while the server asks for one, the person answers with the account
 * password or through single sign-on in the system browser, and the operation runs again. */

export type UiaAuth = { type: 'password'; password: string; session?: string } | { type: 'fallback'; session: string };

export type UiaOutcome = { status: 'done' } | { status: 'authRequired'; session?: string | null; flows?: string[][]; ssoUrl?: string | null };

export interface Challenge {
  session: string | null;
  flows: string[][];
  ssoUrl: string | null;
}

/** The answers this page can give to a challenge. */
export interface AuthMethods {
  password: boolean;
  sso: boolean;
}

const SSO_STAGES = new Set(['m.login.sso', 'org.matrix.login.sso']);

/** The marker of a single sign-on the person left before finishing it. */
export const SSO_POPUP_CLOSED = 'sso_popup_closed';

export function challengeOf(outcome: Extract<UiaOutcome, { status: 'authRequired' }>): Challenge {
  return { session: outcome.session ?? null, flows: outcome.flows ?? [], ssoUrl: outcome.ssoUrl ?? null };
}

export function authMethods(challenge: Challenge): AuthMethods {
  const stages = challenge.flows.flat();
  return {
    password: stages.includes('m.login.password'),
    // Single sign-on needs the server's fallback page, which needs a session.
    sso: stages.some((stage) => SSO_STAGES.has(stage)) && !!challenge.ssoUrl && !!challenge.session,
  };
}

export function canAnswer(methods: AuthMethods): boolean {
  return methods.password || methods.sso;
}

export function passwordAuth(password: string, challenge: Challenge): UiaAuth {
  return challenge.session ? { type: 'password', password, session: challenge.session } : { type: 'password', password };
}

/** Whether a failure is the server refusing the password. */
export function isInvalidCredentials(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { code?: unknown }).code === 'invalidCredentials';
}

/** Opens the single-sign-on page and resolves when the window has the focus again (the
 * person came back from the browser). */
export function waitForReturn(open: () => Promise<void>, win: Window = window): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const onFocus = () => {
      win.removeEventListener('focus', onFocus);
      resolve();
    };
    win.addEventListener('focus', onFocus);
    open().catch((failure: unknown) => {
      win.removeEventListener('focus', onFocus);
      reject(failure);
    });
  });
}

export type GuardedOperation = (auth: UiaAuth | null) => Promise<UiaOutcome>;

/** What the panel shows while the server wants an answer. */
export interface ReauthPanelState {
  challenge: Challenge;
  methods: AuthMethods;
  busy: boolean;
  /** Why the last answer did not get through, shown in the panel. */
  failure: 'incorrectPassword' | typeof SSO_POPUP_CLOSED | null;
}

export type ReauthResult = 'done' | 'cancelled';

/** The unsupported-method failure: the server offers no stage this page can answer. */
export class UnsupportedAuthMethod extends Error {
  constructor() {
    super('unsupported authentication method');
  }
}

interface Running {
  operation: GuardedOperation;
  resolve(result: ReauthResult): void;
  reject(failure: unknown): void;
}

/** One guarded operation at a time, with the panel's state for the view. */
export class ReauthFlow {
  private state: ReauthPanelState | null = null;
  private running: Running | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly openSso: (url: string) => Promise<void>) {}

  panel(): ReauthPanelState | null {
    return this.state;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Runs the operation; resolves "done", or "cancelled" when the person gave up in the panel. A
   * challenge nothing here can answer fails with `UnsupportedAuthMethod`; other failures as
   * they came. */
  run(operation: GuardedOperation): Promise<ReauthResult> {
    this.finish();
    return new Promise<ReauthResult>((resolve, reject) => {
      this.running = { operation, resolve, reject };
      void this.attempt(null);
    });
  }

  answerPassword(password: string): Promise<void> {
    if (!this.state || !password) return Promise.resolve();
    return this.attempt(passwordAuth(password, this.state.challenge));
  }

  async answerSso(): Promise<void> {
    const shown = this.state;
    if (!shown?.challenge.ssoUrl || !shown.challenge.session) return;
    const session = shown.challenge.session;
    this.update({ busy: true, failure: null });
    try {
      await waitForReturn(() => this.openSso(shown.challenge.ssoUrl!));
    } catch (failure) {
      this.fail(failure);
      return;
    }
    await this.attempt({ type: 'fallback', session }, true);
  }

  cancel(): void {
    const running = this.running;
    this.finish();
    running?.resolve('cancelled');
  }

  private async attempt(auth: UiaAuth | null, afterSso = false): Promise<void> {
    const running = this.running;
    if (!running) return;
    if (this.state) this.update({ busy: true, failure: null });
    let outcome: UiaOutcome;
    try {
      outcome = await running.operation(auth);
    } catch (failure) {
      if (this.running !== running) return;
      if (auth?.type === 'password' && isInvalidCredentials(failure)) this.update({ busy: false, failure: 'incorrectPassword' });
      else this.fail(failure);
      return;
    }
    if (this.running !== running) return;
    if (outcome.status === 'done') {
      this.finish();
      running.resolve('done');
      return;
    }
    const challenge = challengeOf(outcome);
    const methods = authMethods(challenge);
    if (!canAnswer(methods)) {
      this.fail(new UnsupportedAuthMethod());
      return;
    }
    // Back from the browser with the stage still open: the sign-on was not finished.
    this.show({ challenge, methods, busy: false, failure: afterSso ? SSO_POPUP_CLOSED : null });
  }

  private fail(failure: unknown): void {
    const running = this.running;
    this.finish();
    running?.reject(failure);
  }

  private finish(): void {
    this.running = null;
    this.show(null);
  }

  private update(change: Partial<ReauthPanelState>): void {
    if (this.state) this.show({ ...this.state, ...change });
  }

  private show(state: ReauthPanelState | null): void {
    this.state = state;
    for (const listener of this.listeners) listener();
  }
}
