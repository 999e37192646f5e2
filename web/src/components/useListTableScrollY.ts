import { useCallback, useEffect, useRef, useState } from 'react';

const MIN_SCROLL_Y = 120;

function height(el: Element | null | undefined): number | null {
  return el ? el.getBoundingClientRect().height : null;
}

/** Measures the fixed parts of a kit table inside its wrapper. */
export function tableFixedHeight(wrapper: HTMLElement): number {
  const header = height(wrapper.querySelector('.ant-table-thead'));
  const pagination = height(wrapper.querySelector('.ant-pagination'));
  if (header === null && pagination === null) return 88;
  const summary = height(wrapper.querySelector('.ant-table-summary')) ?? 0;
  const body = wrapper.querySelector<HTMLElement>('.ant-table-body');
  const sideways = body && body.scrollWidth > body.clientWidth ? 14 : 0;
  return (header ?? 44) + (pagination ?? 36) + summary + sideways + 8;
}

/** The body height that lets a list screen's table fill its wrapper. */
export function scrollYFor(innerHeight: number, fixed: number, extra: number): number {
  return Math.max(MIN_SCROLL_Y, innerHeight - fixed - extra);
}

export function useListTableScrollY(extraHeight = 0, trigger?: unknown) {
  const [scrollY, setScrollY] = useState<number | undefined>(undefined);
  const [wrapper, setWrapper] = useState<HTMLElement | null>(null);
  const frame = useRef(0);

  const measure = useCallback(() => {
    if (!wrapper) return;
    const style = window.getComputedStyle(wrapper);
    const inner = wrapper.clientHeight - parseFloat(style.paddingTop || '0') - parseFloat(style.paddingBottom || '0');
    if (wrapper.clientHeight === 0) return;
    const next = scrollYFor(inner, tableFixedHeight(wrapper), extraHeight);
    setScrollY((prev) => (prev === next ? prev : next));
  }, [wrapper, extraHeight]);

  const schedule = useCallback(() => {
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(measure);
  }, [measure]);

  useEffect(() => {
    if (!wrapper) return undefined;
    schedule();
    const resize = new ResizeObserver(schedule);
    resize.observe(wrapper);
    if (wrapper.parentElement) resize.observe(wrapper.parentElement);
    const mutations = new MutationObserver(schedule);
    mutations.observe(wrapper, { childList: true, subtree: true });
    window.addEventListener('resize', schedule);
    return () => {
      cancelAnimationFrame(frame.current);
      resize.disconnect();
      mutations.disconnect();
      window.removeEventListener('resize', schedule);
    };
  }, [wrapper, schedule]);

  useEffect(() => {
    if (!wrapper) return undefined;
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(measure);
    });
    const late = window.setTimeout(measure, 100);
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      window.clearTimeout(late);
    };
    // a change of the trigger (say the active tab) measures again once the view has settled
  }, [trigger, wrapper, measure]);

  return { wrapperRef: setWrapper, scrollY };
}

export default useListTableScrollY;
