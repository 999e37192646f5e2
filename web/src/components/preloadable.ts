// A component in a chunk of its own that can be fetched before it is shown.
// React's lazy component suspends on its first render even when its chunk is
// already in, and the render that resumes it is one React lets any other
// update interrupt and start again: while the sign-in toast moved, the
// signed-in layout and its screen were begun afresh every frame, for seconds.
// Once the module is in, this renders it directly, with nothing to suspend.
import { createElement, lazy, useState, type ComponentType } from 'react';

export type Preloadable = ComponentType & {
  /** Fetches the chunk; resolves once it is in (a failure is left to the render, which shows it). */
  preload: () => Promise<void>;
};

export function preloadable(load: () => Promise<{ default: ComponentType }>): Preloadable {
  let loaded: ComponentType | null = null;
  let loading: Promise<{ default: ComponentType }> | null = null;
  // The module is noted before the lazy component hears of it, so the render
  // that follows its arrival already takes the direct path.
  const fetchModule = () =>
    (loading ??= load().then(
      (module) => {
        loaded = module.default;
        return module;
      },
      (error: unknown) => {
        // a later render asks again (a chunk fetch that failed once may work)
        loading = null;
        throw error;
      },
    ));
  const Lazy = lazy(fetchModule);
  // The kind of element is chosen once for each place the component is drawn:
  // one drawn through the lazy component before its chunk came keeps it, as
  // switching to the direct one would draw the screen afresh and lose its state.
  const Component = (props: object) => {
    const [type] = useState<ComponentType>(() => loaded ?? Lazy);
    return createElement(type, props);
  };
  return Object.assign(Component, {
    preload: () =>
      fetchModule().then(
        () => undefined,
        () => undefined,
      ),
  });
}
