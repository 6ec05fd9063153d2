import type { CoreRpc } from './core_rpc';
import { CLASS_NAMES, METHOD_TABLE, wireName, type ClassName, type MethodDecl } from './method_table';
import type { ObjectForm } from './object_form';
import type { ProxyClass, ProxyClasses } from './proxy_types';
import { Remote } from './remote';

type Methods = Record<string, (...args: unknown[]) => unknown>;

/** Exactly the declared number of arguments: missing ones travel as null, extra ones not at
 * all. */
function fitted(args: unknown[], count: number): unknown[] {
  return Array.from({ length: count }, (_, i) => args[i]);
}

function addMethod(rpc: CoreRpc, target: Methods, decl: MethodDecl, onObject: boolean): void {
  const method = wireName(decl);
  switch (decl.use) {
    case 'accessor':
      target[decl.method] = function (this: Remote) {
        return this.props[decl.method];
      };
      return;
    case 'call':
      target[decl.method] = function (this: Remote, ...args: unknown[]) {
        return rpc.call(method, onObject ? this : null, fitted(args, decl.args));
      };
      return;
    case 'watch':
      target[decl.method] = function (this: Remote, ...args: unknown[]) {
        return rpc.watch(method, onObject ? this : null, fitted(args, decl.args));
      };
      return;
    default:
      return;
  }
}

function makeProxyClass(rpc: CoreRpc, className: ClassName): ProxyClass<ClassName> {
  const rows: readonly MethodDecl[] = METHOD_TABLE.filter((row) => row.class === className);
  const creator = rows.find((row) => row.use === 'create');

  class CoreProxy extends Remote {
    static readonly className = className;

    constructor(source?: ObjectForm | PromiseLike<ObjectForm>) {
      super(rpc, source === undefined && creator ? rpc.create(wireName(creator)) : source);
    }

    protected override adopted(): void {
      if (className !== 'HalvorClient') return;
      // The client's tokens change when the core refreshes them; keep `session()` current.
      const props = this.props;
      this.sessionWatch = rpc.watch('HalvorClient.watchSession', this, [
        (event: unknown) => {
          const refreshed = event as { type?: string; session?: unknown } | null;
          if (refreshed?.type === 'refreshed') props.session = refreshed.session;
        },
      ]);
    }
  }

  for (const row of rows) {
    if (row.self) addMethod(rpc, CoreProxy.prototype as unknown as Methods, row, true);
    else addMethod(rpc, CoreProxy as unknown as Methods, row, false);
  }
  return CoreProxy as unknown as ProxyClass<ClassName>;
}

/** Builds the six proxy classes from the method table and enters them into the client's class
 * table. */
export function defineProxies(rpc: CoreRpc): ProxyClasses {
  const classes = {} as Record<ClassName, ProxyClass<ClassName>>;
  for (const className of CLASS_NAMES) {
    const proxyClass = makeProxyClass(rpc, className);
    rpc.define(proxyClass as never, className);
    classes[className] = proxyClass;
  }
  return classes as unknown as ProxyClasses;
}
