// The network section: whether this installation works alone, serves the
// others or is a client of a server, with the server's port and addresses and
// the client's connection test.
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Collapse from 'antd/es/collapse';
import Input from 'antd/es/input';
import NumberInput from '../../components/NumberInput';
import Radio from 'antd/es/radio';
import Tag from 'antd/es/tag';
import { useState } from 'react';
import {
  NETWORK_MODES,
  NETWORK_TEXTS as T,
  copyText,
  firewallCommand,
  useNetworkSection,
  validPort,
} from './networkLogic';
import { LATIN_LTR, type Notify } from './settingsLogic';

function ServerPart({ notify }: { notify: Notify }) {
  const port = useNetworkSection((s) => s.port);
  const urls = useNetworkSection((s) => s.lanUrls);
  const changePort = useNetworkSection((s) => s.changePort);
  // what is typed, until it is a port that was stored
  const [draft, setDraft] = useState<number | null | undefined>(undefined);
  const shown = draft === undefined ? port : draft;
  const invalid = draft !== undefined && !validPort(draft);

  const commit = async (value: number | null) => {
    if (!validPort(value)) return;
    if (await changePort(value, notify)) setDraft(undefined);
  };

  return (
    <div className="network-server" style={{ marginBottom: 16 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <label htmlFor="server-port">{T.portLabel}</label>
        {/* no bounds on the field itself: it would quietly put back the old port instead of saying what is wrong */}
        <NumberInput
          id="server-port"
          precision={0}
          status={invalid ? 'error' : undefined}
          value={shown}
          onChange={(v) => setDraft(v === null ? null : Number(v))}
          onStep={(v) => void commit(Number(v))}
          onBlur={() => void commit(draft ?? null)}
          onPressEnter={() => void commit(draft ?? null)}
        />
      </div>
      {invalid ? (
        <div className="field-error" style={{ color: 'var(--ant-color-error, #ff4d4f)', fontSize: 12, marginTop: 4 }}>
          {T.portRange}
        </div>
      ) : null}
      {urls.length > 0 ? (
        <Alert
          type="success"
          showIcon
          className="network-lan-urls"
          style={{ marginTop: 12 }}
          title={T.lanTitle}
          description={
            <div>
              <div style={{ marginBottom: 6 }}>{T.lanHint}</div>
              {urls.map((url) => (
                <div key={url} style={{ display: 'flex', gap: 8, marginBottom: 6 }}>
                  <Input readOnly value={url} style={{ ...LATIN_LTR, width: 270 }} aria-label={T.lanTitle} />
                  <Button
                    onClick={async () => {
                      if (await copyText(url)) notify.success(T.copied);
                      else notify.error(T.copyFailed);
                    }}
                  >
                    {T.copy}
                  </Button>
                </div>
              ))}
              <div>{T.lanRestart}</div>
            </div>
          }
        />
      ) : (
        <Alert type="warning" showIcon style={{ marginTop: 12 }} title={T.lanMissing} description={T.lanMissingHint} />
      )}
    </div>
  );
}

function ClientPart({ notify }: { notify: Notify }) {
  const address = useNetworkSection((s) => s.serverAddress);
  const result = useNetworkSection((s) => s.result);
  const testing = useNetworkSection((s) => s.testing);
  const { typeAddress, storeAddress, testConnection } = useNetworkSection.getState();
  return (
    <div className="network-client" style={{ marginBottom: 16 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <Input
          id="server-address"
          style={{ ...LATIN_LTR, maxWidth: 320 }}
          placeholder={T.serverPlaceholder}
          value={address}
          onChange={(e) => typeAddress(e.target.value)}
          onBlur={storeAddress}
        />
        <Button loading={testing} onClick={() => void testConnection(notify)}>
          {T.test}
        </Button>
        {result === 'connected' ? <Tag color="green">{T.connected}</Tag> : null}
        {result === 'failed' ? <Tag color="red">{T.disconnected}</Tag> : null}
      </div>
      <div style={{ fontSize: 12, color: 'var(--orv-text-secondary)', marginTop: 4 }}>{T.clientHint}</div>
    </div>
  );
}

function Guide({ notify }: { notify: Notify }) {
  const port = useNetworkSection((s) => s.port);
  const command = firewallCommand(port);
  return (
    <Collapse
      size="small"
      items={[
        {
          key: 'guide',
          label: T.guideTitle,
          children: (
            <div className="network-guide">
              <p>{T.guide}</p>
              <p>{T.firewall}</p>
              <div style={{ display: 'flex', gap: 8 }}>
                <Input readOnly value={command} className="firewall-command" style={LATIN_LTR} />
                <Button
                  onClick={async () => {
                    if (await copyText(command)) notify.success(T.commandCopied);
                    else notify.error(T.commandCopyFailed);
                  }}
                >
                  {T.copy}
                </Button>
              </div>
            </div>
          ),
        },
      ]}
    />
  );
}

export function NetworkSection({ notify }: { notify: Notify }) {
  const mode = useNetworkSection((s) => s.mode);
  const chooseMode = useNetworkSection((s) => s.chooseMode);
  return (
    <div className="settings-network">
      <Alert type="info" showIcon title={T.intro} style={{ marginBottom: 16 }} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 16 }}>
        <span>{T.modeLabel}</span>
        <Radio.Group
          aria-label={T.modeLabel}
          className="network-mode"
          optionType="button"
          value={mode}
          onChange={(e) => void chooseMode(e.target.value, notify)}
          options={NETWORK_MODES}
        />
      </div>
      {mode === 'server' ? <ServerPart notify={notify} /> : null}
      {mode === 'client' ? <ClientPart notify={notify} /> : null}
      <Guide notify={notify} />
    </div>
  );
}
