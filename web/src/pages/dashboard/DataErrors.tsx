// The reads that failed, each with its own text and a retry.
import Button from 'antd/es/button';

export function DataErrors({ errors }: { errors: { key: string; text: string | null; retry: () => unknown }[] }) {
  return (
    <>
      {errors.map((e) => (
        <div key={e.key} className={`dashboard-error error-${e.key}`} role="alert">
          {e.text}{' '}
          <Button size="small" onClick={() => void Promise.resolve(e.retry()).catch(() => undefined)}>
            تلاش دوباره
          </Button>
        </div>
      ))}
    </>
  );
}
