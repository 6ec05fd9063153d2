import type { LoginCapabilities } from './login_capabilities';

/** The server a form works with: the choice and typed address with their setters, the
 * resolved address, and what discovery found there. */
export interface ServerChoice {
  choice: string;
  customAddress: string;
  setChoice(choice: string): void;
  setCustomAddress(address: string): void;
  suggestions: readonly string[];
  /** The normalised choice. */
  address: string;
  /** Where discovery found the homeserver, else the normalised choice. */
  resolvedUrl: string;
  capabilities: LoginCapabilities | null;
  loading: boolean;
  /** Leaving the address field: repeats a failed discovery of the same address. */
  retry(): void;
  /** The address came from a link and nothing has been sent to it yet: the person has not acted
   * on the form. */
  held: boolean;
  /** The person chose to go on with the address a link filled in: discovery may ask it. */
  continueWithServer(): void;
}
