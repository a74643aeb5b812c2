/**
 * A module loaded on first need and kept: `load` starts (or shares) the import, `current` is the
 * module once it is there. A failed import is forgotten, so that the next need tries again.
 */
export interface LazyModule<M> {
  load(): Promise<M>;
  current(): M | undefined;
  /** Calls `listener` once the module has loaded; returns the call that stops it. */
  subscribe(listener: () => void): () => void;
}

export function lazyModule<M>(importModule: () => Promise<M>): LazyModule<M> {
  let loading: Promise<M> | undefined;
  let loaded: M | undefined;
  const listeners = new Set<() => void>();
  return {
    load() {
      loading ??= importModule().then(
        (module) => {
          loaded = module;
          for (const listener of [...listeners]) listener();
          return module;
        },
        (failure: unknown) => {
          loading = undefined;
          throw failure;
        },
      );
      return loading;
    },
    current: () => loaded,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
