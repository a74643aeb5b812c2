/** The probe line lies this share of the scroller's visible height below its top edge. */
export const PROBE_SHARE = 0.3;

/** A page's sheet position in viewport coordinates; pages without a sheet element are left out. */
export interface SheetSpan {
  index: number;
  top: number;
  height: number;
}

/**
 * The page whose sheet's vertical middle lies closest to the probe line; the earlier page wins a tie.
 * Returns null when no sheet is known.
 */
export function pageAtProbe(probeY: number, sheets: readonly SheetSpan[]): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  for (const sheet of sheets) {
    const distance = Math.abs(sheet.top + sheet.height / 2 - probeY);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = sheet.index;
    }
  }
  return best;
}
