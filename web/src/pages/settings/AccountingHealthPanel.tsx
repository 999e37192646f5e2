// The accounting health check of the Settings page: it only reports, each
// finding linking to the screen that shows its record.
import {
  CheckCircleOutlined,
  CloseCircleOutlined,
  ExclamationCircleOutlined,
  InfoCircleOutlined,
} from '../../components/icons';
import Alert from 'antd/es/alert';
import Button from 'antd/es/button';
import Collapse from 'antd/es/collapse';
import Tag from 'antd/es/tag';
import Typography from 'antd/es/typography';
import { useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { errorText } from '../../formatting/errorText';
import { checkAccountingHealth, type HealthReport } from '../../services/reports';
import {
  cleanChecks,
  findingChecks,
  healthBox,
  healthLinkPath,
  moreItemsText,
  severityMeta,
  type SeverityMeta,
} from './dataToolsLogic';
import type { Notify } from './settingsLogic';

const { Text } = Typography;

const ICONS: Record<SeverityMeta['key'], ReactNode> = {
  error: <CloseCircleOutlined style={{ color: '#cf1322' }} />,
  warning: <ExclamationCircleOutlined style={{ color: '#d46b08' }} />,
  info: <InfoCircleOutlined style={{ color: '#1677ff' }} />,
};

function Findings({ report }: { report: HealthReport }) {
  const checks = findingChecks(report);
  if (checks.length === 0) return null;
  return (
    <Collapse
      className="health-findings"
      style={{ marginTop: 12 }}
      items={checks.map((check) => {
        const meta = severityMeta(check.severity);
        const more = moreItemsText(check);
        return {
          key: check.key,
          label: (
            <span className="health-check-title">
              {ICONS[meta.key]} <Text strong>{check.title}</Text> <Tag color={meta.color}>{meta.label}</Tag>:{' '}
              {check.count} <Text type="secondary">{check.group}</Text>
            </span>
          ),
          children: (
            <div className={`health-check health-check-${check.key}`}>
              {check.hint ? <p>{check.hint}</p> : null}
              <ul className="health-items" style={{ listStyle: 'none', padding: 0, margin: 0 }}>
                {check.items.map((item, i) => {
                  const path = healthLinkPath(item.link);
                  return (
                    <li
                      key={`${item.label}-${i}`}
                      style={{ border: '1px solid var(--orv-border, #f0f0f0)', padding: '6px 10px', display: 'flex' }}
                    >
                      <div style={{ flex: 1 }}>
                        <div>{item.label}</div>
                        {item.detail ? <Text type="secondary">{item.detail}</Text> : null}
                      </div>
                      {path ? <Link to={path}>مشاهده</Link> : null}
                    </li>
                  );
                })}
              </ul>
              {more ? <p className="health-more">{more}</p> : null}
            </div>
          ),
        };
      })}
    />
  );
}

export function AccountingHealthPanel({ notify }: { notify: Notify }) {
  const [report, setReport] = useState<HealthReport | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      setReport(await checkAccountingHealth());
    } catch (error) {
      notify.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const box = report ? healthBox(report) : null;
  const clean = report ? cleanChecks(report) : [];
  return (
    <div className="accounting-health" style={{ marginBottom: 16 }}>
      <Text strong>سلامت حساب‌ها</Text>
      <p style={{ fontSize: 12, color: 'var(--orv-text-secondary)', margin: '4px 0 8px' }}>
        موجودی حساب‌ها، مانده‌ی فاکتورها و طرف‌حساب‌ها، موجودی کالا و بهای تمام‌شده را با سندهایشان مقایسه می‌کند. فقط
        گزارش می‌دهد و چیزی را تغییر نمی‌دهد.
      </p>
      <Button loading={busy} onClick={() => void run()}>
        {report ? 'بررسی دوباره' : 'بررسی سلامت حساب‌ها'}
      </Button>
      {report && box ? (
        <>
          <Alert
            className="health-box"
            style={{ marginTop: 12 }}
            type={box.type}
            showIcon
            title={box.title}
            description={box.description}
          />
          <Findings report={report} />
          {clean.length > 0 ? (
            <div className="health-clean" style={{ marginTop: 12 }}>
              <span>موارد سالم: </span>
              {clean.map((c) => (
                <Tag key={c.key} color="green" icon={<CheckCircleOutlined />}>
                  {c.title}
                </Tag>
              ))}
            </div>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
