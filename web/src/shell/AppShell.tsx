import App from 'antd/es/app';
import ConfigProvider from 'antd/es/config-provider';
import theme from 'antd/es/theme';
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { callsInFlight, currentNetworkMode } from '../transport/commandClient';
import { endStartupLoads, runStartupLoads } from '../registry/dataSources';
import { ExitBackupDialog, type ExitResult } from './ExitBackupDialog';
import { exitProgram, PROGRAM_ENDED_EVENT } from '../services/system';
import { closeHostEvents, hostClose, onHostEvent } from '../transport/hostBridge';
import { useNotificationStore } from '../stores/notificationStore';
import { accessOf, sessionBegan, useSessionStore } from '../stores/sessionStore';
import { exitBackupAvailable, useBackupStore } from '../stores/backupStore';
import { useConnectionStore } from '../stores/connectionStore';
import { loadSettings } from '../stores/settingsLoad';
import { useSettingsStore } from '../stores/settingsStore';
import { DARK_COLOURS, DARK_COMPONENTS, FONT_TOKEN, LIGHT_COLOURS } from './theme';
import { ThemeVariables } from './ThemeVariables';
import {
  applyZoom,
  currentDensityWidth,
  densityFor,
  performZoomKey,
  zoomFactorInForce,
  zoomKeyAction,
  type Density,
} from '../services/zoom';
import { errorText } from '../formatting/errorText';
import { installDialogFocus } from '../components/dialogFocus';
import { preloadable } from '../components/preloadable';
import { afterFirstPaint } from '../components/afterPaint';
import { KitStylesAhead, KitStylesLater, useKitApp, wantScreenStyles } from '../components/kitApp';

// The sign-in screen and the signed-in layout are chunks of their own: the
// sign-in draws from the first alone, and the loading state of index.html
// shows until it does.
const SignInScreen = lazy(() => import('./SignInScreen'));
const MainLayout = preloadable(() => import('./MainLayout'));

// While the sign-in screen waits for the user, the layout, the screen the
// address opens and the number formats its tables need are made ready, so that
// signing in draws that screen at once instead of fetching it piece by piece.
// A sign-in faster than these shows the loading state until they are in: a
// layout drawn half-fetched resumed only in renders that any other update
// (the sign-in toast's every frame) set back to the start.
let signedInReady: Promise<unknown> | null = null;
function preloadSignedIn(): Promise<unknown> {
  signedInReady ??= Promise.all([
    MainLayout.preload(),
    import('../pages/screens').then((screens) => screens.preloadScreenAt(window.location.pathname)),
    import('../formatting/numberFormat').then((formats) => formats.warmNumberFormats()),
  ]).catch(() => undefined);
  return signedInReady;
}

/** The same loading state as the one index.html paints before the script runs. */
function BootLoading() {
  return (
    <div className="boot-loading" role="status" aria-live="polite">
      <div className="boot-loading-ring" />
      <div>در حال بارگذاری برنامه…</div>
    </div>
  );
}

/** The longest the sign-in loads wait behind the reads of the screen opened at sign-in. */
const OWN_READS_WAIT_MS = 5_000;

/**
 * Calls `start` once every command asked for so far has been answered (or
 * OWN_READS_WAIT_MS have passed) and the two frames after are painted; the
 * function it answers stops the wait.
 */
function afterCallsInFlight(start: () => void): () => void {
  let stopped = false;
  let stopPaint: (() => void) | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, OWN_READS_WAIT_MS)));
  void Promise.race([Promise.allSettled(callsInFlight()), limit]).then(() => {
    clearTimeout(timer);
    if (stopped) return;
    // a hidden page paints no frames: nothing to wait for
    if (document.hidden) start();
    // After the frame after that as well: a screen drawn from its own reads
    // draws the parts around its first look (totals, a day's lines) from the
    // frame after its first paint, and the loads' sending, a task of some
    // milliseconds, came between that paint and those parts.
    else
      stopPaint = afterFirstPaint(() => {
        stopPaint = afterFirstPaint(start);
      });
  });
  return () => {
    stopped = true;
    clearTimeout(timer);
    stopPaint?.();
  };
}

export const ANNOUNCEMENT_SYNC_MS = 4 * 60 * 60 * 1000;
export const MULTI_USER_REFRESH_MS = 10_000;

function densityTheme(density: Density) {
  if (density === 'compact') {
    return {
      componentSize: 'small' as const,
      token: { fontSize: 13, sizeUnit: 3 },
      components: { Table: { cellPaddingBlock: 6, cellPaddingInline: 8 } },
    };
  }
  if (density === 'mid') {
    return { componentSize: undefined, token: { fontSize: 13 }, components: { Table: { cellPaddingBlock: 7 } } };
  }
  return { componentSize: undefined, token: { fontSize: 14 }, components: {} };
}

function ExitPrompt({
  state,
  setState,
  release,
  stopListening,
}: {
  state: { open: boolean; busy: boolean; result: ExitResult };
  setState: (s: { open: boolean; busy: boolean; result: ExitResult }) => void;
  release: () => void;
  stopListening: () => void;
}) {
  const { message } = useKitApp();
  const exit = async () => {
    setState({ open: false, busy: false, result: null });
    stopListening();
    try {
      await exitProgram();
    } catch (error) {
      release();
      message.error(errorText(error));
    }
  };
  const backup = async () => {
    setState({ ...state, busy: true });
    const result = await useBackupStore.getState().runExitBackup();
    if ('skipped' in result && result.reason === 'cancelled') {
      setState({ open: false, busy: false, result: null });
      release();
    } else if ('success' in result && result.success) {
      setState({
        open: true,
        busy: false,
        result: { kind: 'success', text: `فایل پشتیبان با موفقیت ذخیره شد: ${result.path ?? ''}` },
      });
    } else {
      const text = 'error' in result && result.error ? result.error : 'فایل پشتیبان ساخته نشد.';
      setState({ open: true, busy: false, result: { kind: 'error', text } });
    }
  };
  return (
    <ExitBackupDialog
      open={state.open}
      busy={state.busy}
      result={state.result}
      onCancel={() => {
        setState({ open: false, busy: false, result: null });
        release();
      }}
      onExitWithoutBackup={() => void exit()}
      onBackupAndExit={() => void backup()}
      onExit={() => void exit()}
    />
  );
}

// The header's height and a gap.
const NOTICES_BELOW_HEADER = { top: 64 } as const;

export function AppShell() {
  const session = useSessionStore((s) => s.session);
  const themeName = useSettingsStore((s) => s.theme);
  const activeUsers = useConnectionStore((s) => s.activeUsers);
  const closeBackupPromptEnabled = useSettingsStore((s) => s.closeBackupPromptEnabled);
  const [sessionChecked, setSessionChecked] = useState(false);
  const [density, setDensity] = useState<Density>(() => densityFor(currentDensityWidth()));
  const [exitState, setExitState] = useState<{ open: boolean; busy: boolean; result: ExitResult }>({
    open: false,
    busy: false,
    result: null,
  });
  const prompting = useRef(false);
  const stopCloseListener = useRef<() => void>(() => undefined);
  // The kit's settings keep their identity between the shell's renders: made
  // anew each time, they were a new context for every kit component and every
  // screen, and any render of the shell (the active users read again, say)
  // drew the whole screen again, as it was painting its first answers.
  const signedIn = !!session;
  const dark = signedIn && themeName === 'dark';
  const kit = useMemo(() => {
    const sizes = densityTheme(density);
    return {
      componentSize: signedIn ? sizes.componentSize : undefined,
      theme: {
        algorithm: dark ? theme.darkAlgorithm : theme.defaultAlgorithm,
        token: { fontFamily: FONT_TOKEN, ...(dark ? DARK_COLOURS : LIGHT_COLOURS), ...(signedIn ? sizes.token : {}) },
        components: { ...(dark ? DARK_COMPONENTS : {}), ...(signedIn ? sizes.components : {}) },
      },
    };
  }, [signedIn, dark, density]);

  useEffect(() => installDialogFocus(), []);

  // Once the program has ended (a browser tab outlives it), nothing may keep
  // calling it: the timers stop and the tab says so instead of the interface.
  const [ended, setEnded] = useState(false);
  useEffect(() => {
    const onEnded = () => {
      useConnectionStore.getState().stopConnectionHeartbeat();
      useBackupStore.getState().stopAutoBackupScheduler();
      closeHostEvents();
      setEnded(true);
    };
    window.addEventListener(PROGRAM_ENDED_EVENT, onEnded);
    return () => window.removeEventListener(PROGRAM_ENDED_EVENT, onEnded);
  }, []);

  // Start-up: settings, session, zoom, density and the zoom keys.
  useEffect(() => {
    const settings = useSettingsStore.getState();
    void loadSettings();
    void useSessionStore
      .getState()
      .loadSession()
      .finally(() => setSessionChecked(true));

    // The override (or the default for this screen) always wins at start.
    const factor = zoomFactorInForce();
    applyZoom(factor);
    settings.syncUiZoomFactor(factor);

    const onKey = (event: KeyboardEvent) => {
      const action = zoomKeyAction(event);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      useSettingsStore.getState().syncUiZoomFactor(performZoomKey(action));
    };
    window.addEventListener('keydown', onKey, true);

    let frame = 0;
    const onResize = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => setDensity(densityFor(currentDensityWidth())));
    };
    window.addEventListener('resize', onResize);

    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', onResize);
      cancelAnimationFrame(frame);
      useConnectionStore.getState().stopConnectionHeartbeat();
      useBackupStore.getState().stopAutoBackupScheduler();
    };
  }, []);

  useEffect(() => {
    document.documentElement.setAttribute('data-density', density);
  }, [density]);

  const [layoutReady, setLayoutReady] = useState(false);
  useEffect(() => {
    if (!sessionChecked) return undefined;
    let live = true;
    void preloadSignedIn().then(() => {
      if (live) setLayoutReady(true);
    });
    return () => {
      live = false;
    };
  }, [sessionChecked]);

  // A client installation reads its settings from the server, which answers only once signed in.
  useEffect(() => {
    if (signedIn && currentNetworkMode() === 'client') void loadSettings();
    if (!signedIn) {
      // a prompt left open by signing out must not block the next close request
      prompting.current = false;
      setExitState({ open: false, busy: false, result: null });
    }
  }, [signedIn]);

  // Loads at sign-in and the announcement sync. They start once the layout is
  // drawn, after the reads of the screen it opens: that screen's lists come
  // first (a load that asks for the same list shares its read), and the long
  // lists of the other screens no longer arrive while the layout is drawn.
  // A screen drawn from its own reads alone is drawn before they start: they
  // wait for its reads and its paint, and take the lists it has read in this
  // session, even those answered before the layout was ready.
  useEffect(() => {
    if (!signedIn || ended || !layoutReady) return undefined;
    let live = true;
    let stopWaiting: (() => void) | undefined;
    // The kit sheets of the other screens are made once the first screen has
    // its reads and their paint, in the idle moments after.
    let stopIdle: (() => void) | undefined;
    // So are the chunks of the screens its menu opens.
    let stopPreload: (() => void) | undefined;
    const stopStyles = afterCallsInFlight(() => {
      stopIdle = wantScreenStyles();
      void import('../pages/screens').then((screens) => {
        if (!live) return;
        const { session, permissions } = useSessionStore.getState();
        stopPreload = screens.preloadMenuScreens(accessOf(session, permissions));
      });
    });
    const notifications = useNotificationStore.getState();
    const start = (since?: number) => {
      void runStartupLoads(undefined, since);
      void (async () => {
        await notifications.fetchNotifications();
        if (live) await notifications.syncRemoteAnnouncements();
      })();
    };
    const began = sessionBegan();
    const path = window.location.pathname;
    void import('../pages/screens').then((screens) => {
      if (!live) return;
      if (screens.drawnFromOwnReads(path)) stopWaiting = afterCallsInFlight(() => start(began));
      else start();
    });
    const syncTimer = setInterval(() => void notifications.syncRemoteAnnouncements(), ANNOUNCEMENT_SYNC_MS);
    return () => {
      live = false;
      stopWaiting?.();
      stopStyles();
      stopIdle?.();
      stopPreload?.();
      endStartupLoads();
      clearInterval(syncTimer);
    };
  }, [signedIn, ended, layoutReady]);

  // With more than one installation active, the spaced refresh. An effect of
  // its own: the count changing as heartbeats answer starts or stops the
  // timer, and never reads every list again at once (with a large history
  // that is a reply of tens of megabytes and seconds of the page's time).
  useEffect(() => {
    if (!signedIn || ended || activeUsers <= 1) return undefined;
    const notifications = useNotificationStore.getState();
    const refresh = () => {
      void runStartupLoads();
      void notifications.fetchNotifications();
    };
    const refreshTimer = setInterval(refresh, MULTI_USER_REFRESH_MS);
    window.addEventListener('focus', refresh);
    return () => {
      clearInterval(refreshTimer);
      window.removeEventListener('focus', refresh);
    };
  }, [signedIn, activeUsers, ended]);

  const release = useCallback(() => {
    prompting.current = false;
  }, []);

  // The window's close request: held while the exit-backup prompt is on.
  useEffect(() => {
    const off = onHostEvent('close-requested', () => {
      const promptOn = useSettingsStore.getState().closeBackupPromptEnabled && exitBackupAvailable();
      const signedInNow = !!useSessionStore.getState().session;
      // Nobody signed in can take a backup, and a client installation's own database is not the shared one.
      if (!promptOn || !signedInNow || currentNetworkMode() === 'client') {
        hostClose().catch((error) => console.error(error));
        return;
      }
      if (prompting.current) return;
      prompting.current = true;
      setExitState({ open: true, busy: false, result: null });
    });
    stopCloseListener.current = off;
    return off;
  }, [closeBackupPromptEnabled]);

  if (ended) {
    return (
      <div className="program-ended" role="status" style={{ padding: 48, textAlign: 'center' }}>
        <h2>برنامه بسته شد</h2>
        <p>
          برای کار دوباره، برنامه را اجرا کنید و نشانی تازه‌ای را که چاپ می‌کند باز کنید. این زبانه را می‌توانید ببندید.
        </p>
      </div>
    );
  }
  if (!sessionChecked) {
    return <BootLoading />;
  }

  // One message holder for both parts, so the sign-in toast outlives the switch to the layout.
  return (
    <ConfigProvider componentSize={kit.componentSize} theme={kit.theme}>
      <ThemeVariables dark={dark} />
      {/* notices open below the header, whose user menu and buttons they would cover */}
      <App notification={NOTICES_BELOW_HEADER}>
        {/* made while the sign-in screen waits, and kept past it, so that the
            shell and the sign-in message draw without making them */}
        <KitStylesAhead />
        <KitStylesLater />
        <Suspense fallback={<BootLoading />}>
          {session ? (
            <>
              <ExitPrompt
                state={exitState}
                setState={setExitState}
                release={release}
                stopListening={() => stopCloseListener.current()}
              />
              {layoutReady ? <MainLayout /> : <BootLoading />}
            </>
          ) : (
            <SignInScreen />
          )}
        </Suspense>
      </App>
    </ConfigProvider>
  );
}
