import { ZOOM_STEPS, type ZoomStep } from '../preferences/settings';

/** "fit" follows the stage's width; a number is a share of the 620 px base width. */
export type Zoom = 'fit' | ZoomStep;

/** The zoom steps in order, also the order of the zoom selector. */
export const zoomSteps: readonly Zoom[] = ['fit', ...ZOOM_STEPS];

const BASE_WIDTH = 620;
const FIT_CAP = 740;
const FIT_CAP_FOCUS_READ = 1120;
const MIN_STAGE_WIDTH = 260;
const STAGE_SIDE_ROOM = 48;

const stepWidth = (zoom: ZoomStep): number => Math.round(BASE_WIDTH * zoom);

/**
 * One step up (+1) or down (−1), and every step goes the way it says: from "fit" up to the
 * narrowest step wider than the fitted page, down to the widest narrower one; below 75 % lies
 * "fit" only where the fitted page is narrower still. Where no step goes that way the zoom stays.
 * A value not in the list counts as 100 %.
 */
export function stepZoom(zoom: Zoom, delta: number, fitWidth: number): Zoom {
  if (zoom === 'fit') {
    const wider = ZOOM_STEPS.filter((step) => stepWidth(step) > fitWidth);
    const narrower = ZOOM_STEPS.filter((step) => stepWidth(step) < fitWidth);
    return (delta > 0 ? wider[0] : narrower[narrower.length - 1]) ?? 'fit';
  }
  const found = ZOOM_STEPS.indexOf(zoom);
  const position = (found === -1 ? ZOOM_STEPS.indexOf(1) : found) + delta;
  if (position < 0) return fitWidth < stepWidth(ZOOM_STEPS[0]) ? 'fit' : ZOOM_STEPS[0];
  return ZOOM_STEPS[Math.min(position, ZOOM_STEPS.length - 1)];
}

/** The CSS width of every page sheet. */
export function targetWidthFor(zoom: Zoom, stageWidth: number, focusRead: boolean): number {
  if (zoom === 'fit') return Math.min(stageWidth, focusRead ? FIT_CAP_FOCUS_READ : FIT_CAP);
  return stepWidth(zoom);
}

/** The usable width of the stage for a given client width of its element. */
export function stageWidthFor(clientWidth: number): number {
  return Math.max(MIN_STAGE_WIDTH, clientWidth - STAGE_SIDE_ROOM);
}

/** The selector's option value for a zoom, and back. */
export const zoomOptionValue = (zoom: Zoom): string => String(zoom);
export function zoomFromOptionValue(value: string): Zoom {
  return zoomSteps.find((zoom) => zoomOptionValue(zoom) === value) ?? 'fit';
}

export type ZoomKeyAction = 'zoom-in' | 'zoom-out' | 'zoom-fit';

/** The parts of a key-down event the zoom keys read. */
export interface ZoomKeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
}

/** Ctrl with "+", "=", "-", "0" or their keypad keys; Meta alone does not zoom. */
export function zoomKeyAction(press: ZoomKeyPress): ZoomKeyAction | null {
  if (!press.ctrlKey) return null;
  if (press.key === '+' || press.key === '=' || press.code === 'NumpadAdd') return 'zoom-in';
  if (press.key === '-' || press.code === 'NumpadSubtract') return 'zoom-out';
  if (press.key === '0' || press.code === 'Numpad0') return 'zoom-fit';
  return null;
}

export const WHEEL_ZOOM_INTERVAL_MS = 160;

/**
 * Ctrl+wheel zooms at most one step per interval; the wheel events in between are swallowed.
 * Returns the step to take (+1 towards bigger) or 0.
 */
export function createWheelZoomGate(now: () => number = Date.now) {
  let lastWheelZoomAt = 0;
  return (deltaY: number): number => {
    const time = now();
    if (time - lastWheelZoomAt < WHEEL_ZOOM_INTERVAL_MS) return 0;
    lastWheelZoomAt = time;
    return deltaY < 0 ? 1 : -1;
  };
}
