/** Makes `using` (explicit resource disposal) call the given method, where the engine has it. */
export function disposeWith(prototype: object, method: string): void {
  const dispose = (Symbol as { dispose?: symbol }).dispose;
  if (typeof dispose !== 'symbol') return;
  Object.defineProperty(prototype, dispose, {
    configurable: true,
    value(this: Record<string, () => void>) {
      this[method]();
    },
  });
}
