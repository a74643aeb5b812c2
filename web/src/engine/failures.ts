import { openMessages } from './messages';
import type { Source } from './model';

/**
 * A failure whose message is one German sentence meant for the user. Every other failure
 * (a library's own text, a browser error) is no sentence to show: callers put their own.
 */
export class EngineFailure extends Error {
  override readonly name = 'EngineFailure';
}

export function isEngineFailure(error: unknown): error is EngineFailure {
  return error instanceof EngineFailure;
}

/** Refuses, before any work is done, to write from a file whose permissions forbid changes. */
export function assertChangesAllowed(source: Source): void {
  if (source.encryption === 'changes-forbidden') throw new EngineFailure(openMessages.editingRestricted(source.name));
}
