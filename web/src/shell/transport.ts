/** The page's one way to the shell. The transport inside the desktop shell uses the custom
 * scheme; a browser talking to the dev host gets another transport with the same interface. */

/** Arguments of a command: a JSON object, read by the shell by key. */
export type CommandArgs = Record<string, unknown>;

/** A channel the page made and passes as a command argument; the shell sends it messages in
 * order. Its JSON form is what the shell reads as a channel argument. */
export interface ShellChannel<T = string> {
  readonly id: number;
  onmessage: (message: T) => void;
  /** Stops delivery to this channel. */
  close(): void;
  toJSON(): { $channel: number };
}

export interface ShellTransport {
  /** Runs a command with named arguments. Resolves to its JSON answer; rejects with the
   * shell's failure text (a string). */
  invoke<T = unknown>(command: string, args?: CommandArgs): Promise<T>;
  /** Runs a command that takes a raw body (`rpc_call`); resolves to the raw answer. */
  invokeRaw(command: string, body: Uint8Array): Promise<Uint8Array>;
  /** Makes a channel to pass to a command. */
  channel<T = string>(onmessage?: (message: T) => void): ShellChannel<T>;
  /** Listens to a shell event; returns the function that stops listening. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void;
}
