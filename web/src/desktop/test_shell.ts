/** A stand-in shell for tests: answers commands from a table and records them; events can be
 * sent to the page's listeners. */
import { ShellRegistry } from '../shell/registry';
import type { CommandArgs, ShellChannel, ShellTransport } from '../shell';

export class TestShell implements ShellTransport {
  readonly invoked: { command: string; args: CommandArgs }[] = [];
  private readonly registry = new ShellRegistry();

  constructor(public answers: Record<string, (args: CommandArgs) => unknown> = {}) {}

  async invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
    this.invoked.push({ command, args });
    const answer = this.answers[command];
    return (answer ? await answer(args) : null) as T;
  }
  invokeRaw(): Promise<Uint8Array> {
    return Promise.reject(new Error('no raw commands here'));
  }
  channel<T = string>(onmessage?: (message: T) => void): ShellChannel<T> {
    return this.registry.channel(onmessage);
  }
  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
    return this.registry.listen(event, handler);
  }
  emit(event: string, payload: unknown): void {
    this.registry.emit(event, JSON.stringify(payload));
  }
  commands(name: string): CommandArgs[] {
    return this.invoked.filter((entry) => entry.command === name).map((entry) => entry.args);
  }
}
