// Zoom of the whole view: a factor in force (the stored override, else a default
// by screen width), changed by the keyboard, the header buttons and Settings.
import { applyViewZoom } from '../transport/commandClient';

export const ZOOM_OVERRIDE_KEY = 'uiZoomOverride';
export const KEY_ZOOM_MIN = 0.5;
export const KEY_ZOOM_MAX = 1.5;

export function screenWidth(): number {
  const width = typeof window !== 'undefined' ? window.screen?.width : undefined;
  return typeof width === 'number' && width > 0 ? width : 1920;
}

export function defaultZoomFactor(width = screenWidth()): number {
  return width < 1400 ? 0.85 : 1;
}

export function readZoomOverride(): number | null {
  let text: string | null;
  try {
    text = window.localStorage.getItem(ZOOM_OVERRIDE_KEY);
  } catch {
    return null;
  }
  if (text === null || text.trim() === '') return null;
  const factor = Number(text);
  return Number.isFinite(factor) && factor > 0 ? factor : null;
}

export function writeZoomOverride(factor: number | null) {
  try {
    if (factor === null) window.localStorage.removeItem(ZOOM_OVERRIDE_KEY);
    else window.localStorage.setItem(ZOOM_OVERRIDE_KEY, String(factor));
  } catch {
    // the factor still applies for this page load
  }
}

export function zoomFactorInForce(): number {
  return readZoomOverride() ?? defaultZoomFactor();
}

export function applyZoom(factor: number) {
  applyViewZoom(factor);
}

export type ZoomKeyAction = { kind: 'step'; delta: number } | { kind: 'reset' } | null;

export function zoomKeyAction(
  event: Pick<KeyboardEvent, 'ctrlKey' | 'metaKey' | 'altKey' | 'key' | 'code'>,
): ZoomKeyAction {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (event.key === '+' || event.key === '=' || event.code === 'NumpadAdd') return { kind: 'step', delta: 0.1 };
  if (event.key === '-' || event.key === '_' || event.code === 'NumpadSubtract') return { kind: 'step', delta: -0.1 };
  if (event.key === '0' || event.code === 'Numpad0') return { kind: 'reset' };
  return null;
}

/** Performs a keyboard zoom action and returns the new factor in force. */
export function performZoomKey(action: Exclude<ZoomKeyAction, null>): number {
  if (action.kind === 'reset') {
    writeZoomOverride(null);
    const factor = defaultZoomFactor();
    applyZoom(factor);
    return factor;
  }
  const next = Math.round((zoomFactorInForce() + action.delta) * 10) / 10;
  const factor = Math.min(KEY_ZOOM_MAX, Math.max(KEY_ZOOM_MIN, next));
  writeZoomOverride(factor);
  applyZoom(factor);
  return factor;
}

export type Density = 'compact' | 'mid' | 'normal';

export function densityFor(width: number): Density {
  if (width < 1400) return 'compact';
  if (width <= 1499) return 'mid';
  return 'normal';
}

export function currentDensityWidth(): number {
  const screenW = typeof window !== 'undefined' ? window.screen?.width : undefined;
  if (typeof screenW === 'number' && screenW > 0) return screenW;
  const inner = typeof window !== 'undefined' ? window.innerWidth : undefined;
  if (typeof inner === 'number' && inner > 0) return inner;
  return 1600;
}
