import { expect, test, vi } from 'vitest';
import { lazyModule } from './lazyModule';

test('a module is imported once however often it is asked for, and listeners hear when it is there', async () => {
  const importModule = vi.fn(async () => ({ name: 'side' }));
  const lazy = lazyModule(importModule);
  const listener = vi.fn();
  lazy.subscribe(listener);
  expect(lazy.current()).toBeUndefined();
  const [first, second] = await Promise.all([lazy.load(), lazy.load()]);
  expect(first).toBe(second);
  expect(lazy.current()).toBe(first);
  await lazy.load();
  expect(importModule).toHaveBeenCalledTimes(1);
  expect(listener).toHaveBeenCalledTimes(1);
});

test('a failed import is tried again at the next need', async () => {
  const importModule = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce({ name: 'side' });
  const lazy = lazyModule(importModule);
  await expect(lazy.load()).rejects.toThrow('offline');
  expect(lazy.current()).toBeUndefined();
  await expect(lazy.load()).resolves.toEqual({ name: 'side' });
  expect(importModule).toHaveBeenCalledTimes(2);
});
