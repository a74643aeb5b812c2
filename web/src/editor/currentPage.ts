/** The probe line lies this share of the scroller's visible height below its top edge. */
export const PROBE_SHARE = 0.3;
