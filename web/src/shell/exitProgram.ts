import { invokeCommand } from './transport/commandClient';

/**
 * Ends the program. The native side answers nothing and the process goes away,
 * so a connection that breaks while waiting means the exit happened.
 */
export async function exitProgram(): Promise<void> {
  try {
    await invokeCommand('force_exit');
  } catch (error) {
    if (error instanceof TypeError) return;
    throw error;
  }
}
