import { act, cleanup, render, screen } from '@testing-library/react';
import AntApp from 'antd/es/app';
import { afterEach, describe, expect, it } from 'vitest';
import SignInScreen from '../../src/shell/SignInScreen';
import { useSessionStore } from '../../src/stores/sessionStore';
import { installFakeHost, removeFakeHost } from './fakeHost';

const WARNING = /رمز عبور مدیر سیستم هنوز همان رمز اولیه است/;

afterEach(() => {
  cleanup();
  removeFakeHost();
  useSessionStore.setState({ adminPasswordDefault: false });
});

/** A host whose check of the administrator password answers only when told to. */
function heldCheckHost() {
  let answer!: (isDefault: boolean) => void;
  const held = new Promise<boolean>((resolve) => (answer = resolve));
  installFakeHost(async (cmd) => {
    if (cmd === 'is_admin_password_default') return held;
    return null;
  });
  return (isDefault: boolean) => answer(isDefault);
}

const renderSignIn = () =>
  render(
    <AntApp>
      <SignInScreen />
    </AntApp>,
  );

describe('the sign-in screen after signing out', () => {
  it('draws the initial-password warning at once from the last answer, and follows the fresh one', async () => {
    const answer = heldCheckHost();
    useSessionStore.setState({ adminPasswordDefault: true });
    renderSignIn();
    // drawn before its own check answers: the card does not grow, and the
    // recovery link stays where the pointer is
    expect(screen.getByText(WARNING)).toBeTruthy();
    await act(async () => answer(false));
    expect(screen.queryByText(WARNING)).toBeNull();
  });

  it('shows no warning while the first check is out', async () => {
    const answer = heldCheckHost();
    renderSignIn();
    expect(screen.queryByText(WARNING)).toBeNull();
    await act(async () => answer(true));
    expect(screen.getByText(WARNING)).toBeTruthy();
  });
});
