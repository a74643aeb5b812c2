/** What the desktop program tells about itself and its updates: the bridge asks, the state keeps it, the screens show it. */

export interface DesktopAppInfo {
  version: string;
  /** "desktop" where the program updates itself; any other where something else does. */
  distribution: string;
  updaterConfigured: boolean;
  /** The release manifest's address the program asks; absent where it names none. */
  updateEndpoint?: string | null;
}

export type UpdateStatus = 'available' | 'up-to-date' | 'unconfigured' | 'offline';

export interface UpdateCheckResult {
  status: UpdateStatus;
  version?: string | null;
  notes?: string | null;
  message?: string | null;
}

/** The version an answer offers, or null when it offers none it can name. */
export function offeredVersion(result: UpdateCheckResult | null): string | null {
  return result?.status === 'available' && typeof result.version === 'string' && result.version ? result.version : null;
}
