/**
 * Every operation of the application as a spy, for tests of one screen:
 *
 *   const spies = operationSpies();
 *   render(<TopBar ... operations={spies.operations} />);
 *   expect(spies.operations.exports.saveCopy).toHaveBeenCalledTimes(1);
 *   expect(spies.calls).toEqual(['views.backToStart']);
 *
 * A spy is made when a slice member is first read, so a new operation needs nothing here.
 */
import { vi, type Mock } from 'vitest';
import type { AppOperations } from '../../web/src/operations/index.ts';

type AnyOperation = (...args: never[]) => unknown;

export type SpiedOperations = {
  [Slice in keyof AppOperations]: {
    [Name in keyof AppOperations[Slice]]: AppOperations[Slice][Name] extends AnyOperation ? Mock<AppOperations[Slice][Name]> : never;
  };
};

export function operationSpies(): { operations: SpiedOperations; calls: string[] } {
  const calls: string[] = [];
  const slices = new Map<string, object>();
  const sliceOf = (slice: string) => {
    const spies = new Map<string, Mock>();
    return new Proxy(
      {},
      {
        get(_, name) {
          if (typeof name !== 'string' || name === 'then') return undefined;
          if (!spies.has(name)) spies.set(name, vi.fn(() => void calls.push(`${slice}.${name}`)));
          return spies.get(name);
        },
      },
    );
  };
  const operations = new Proxy(
    {},
    {
      get(_, slice) {
        if (typeof slice !== 'string' || slice === 'then') return undefined;
        if (!slices.has(slice)) slices.set(slice, sliceOf(slice));
        return slices.get(slice);
      },
    },
  ) as SpiedOperations;
  return { operations, calls };
}
