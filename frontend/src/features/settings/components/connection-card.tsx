import { useId, useRef, useState } from 'react';

import { Button } from '@/components/ui/button';
import { TextField } from '@/features/settings/components/text-field';
import { failureText } from '@/lib/api-client';
import type { CertificateInfo, ConnectionTestResult } from '@/types/api';
import { cn } from '@/utils/cn';

export interface FieldDescriptor {
  key: string;
  label: string;
  type?: 'text' | 'password';
  placeholder: string;
  hint?: string;
}

type TestStatus = 'testing' | 'ok' | 'fail' | null;

const STATUS_LOOKS: Record<'testing' | 'ok' | 'fail' | 'none', { dot: string; text: string; label: string }> = {
  ok: { dot: 'bg-success shadow-[0_0_6px_#10b981]', text: 'text-success-text', label: 'Connected' },
  fail: { dot: 'bg-danger-bar', text: 'text-danger-text', label: 'Failed' },
  testing: { dot: 'bg-dim', text: 'text-dim', label: 'Testing…' },
  none: { dot: 'bg-dim', text: 'text-dim', label: 'Not tested' },
};

interface ConnectionCardProps {
  title: string;
  icon: string;
  subtitle: string;
  fields: FieldDescriptor[];
  values: Record<string, string | number | undefined>;
  https: boolean;
  onChange: (key: string, value: string) => void;
  onHttpsChange: (on: boolean) => void;
  // Keeps the fingerprint of a certificate the user trusts in the server's settings.
  onTrust: (sha256: string) => void;
  // Tests the server as shown, with `trusted` as its trusted certificate when given.
  onTest: (trusted?: string) => Promise<ConnectionTestResult>;
}

// One server's connection fields, its HTTPS switch and its test. The test's outcome lives only as
// long as the card is shown, and only the latest test's outcome is applied. A certificate that
// failed the check is shown with the choice to trust it, which tests again with it trusted.
export function ConnectionCard({
  title,
  icon,
  subtitle,
  fields,
  values,
  https,
  onChange,
  onHttpsChange,
  onTrust,
  onTest,
}: ConnectionCardProps) {
  const [status, setStatus] = useState<TestStatus>(null);
  const [error, setError] = useState<string | null>(null);
  const [certificate, setCertificate] = useState<CertificateInfo | null>(null);
  const latestTest = useRef(0);
  const switchId = useId();

  const test = async (trusted?: string) => {
    const run = ++latestTest.current;
    const settle = (next: TestStatus, message?: string, shown?: CertificateInfo) => {
      if (run !== latestTest.current) return;
      setStatus(next);
      if (message) setError(message);
      setCertificate(shown ?? null);
    };
    setStatus('testing');
    setError(null);
    try {
      const answer = await onTest(trusted);
      settle(answer.connected ? 'ok' : 'fail', answer.connected ? undefined : answer.error, answer.certificate);
    } catch (failure) {
      settle('fail', failureText(failure));
    }
  };

  const trust = (sha256: string) => {
    onTrust(sha256);
    void test(sha256);
  };

  const looks = STATUS_LOOKS[status ?? 'none'];
  return (
    <section aria-label={title} className="rounded-card border border-line bg-surface">
      <header className="flex items-center gap-3 border-b border-line px-5 py-4">
        <span aria-hidden="true" className="text-2xl">
          {icon}
        </span>
        <div className="flex-1">
          <h3 className="font-bold">{title}</h3>
          <p className="text-small text-muted">{subtitle}</p>
        </div>
        <div className="flex items-center gap-2 text-small">
          <span aria-hidden="true" className={cn('size-2 rounded-full', looks.dot)} />
          <span className={looks.text}>{looks.label}</span>
        </div>
      </header>
      <div className="space-y-4 px-5 py-4">
        {fields.map(({ key, ...field }) => (
          <TextField key={key} {...field} value={values[key]} onChange={(value) => onChange(key, value)} />
        ))}
        <div className="flex items-center justify-between gap-4">
          <span id={switchId} className="text-caption font-semibold tracking-caption text-muted uppercase">
            HTTPS
          </span>
          <button
            type="button"
            role="switch"
            aria-checked={https}
            aria-labelledby={switchId}
            onClick={() => onHttpsChange(!https)}
            className={cn('relative h-5 w-9 shrink-0 rounded-full', https ? 'bg-accent' : 'bg-off')}
          >
            <span
              aria-hidden="true"
              className={cn('absolute top-0.5 size-4 rounded-full bg-white', https ? 'left-[18px]' : 'left-0.5')}
            />
          </button>
        </div>
      </div>
      <footer className="space-y-2 border-t border-line px-5 py-4">
        <Button variant="outline" onClick={() => test()}>
          ⚡ Test Connection
        </Button>
        {error && <p className="text-caption break-words text-danger-text">{error}</p>}
        {certificate && (
          <div aria-label="Certificate" role="group" className="space-y-1 rounded-card border border-line p-3">
            <dl className="grid grid-cols-[auto_1fr] gap-x-3 text-caption">
              <dt className="text-muted">Subject</dt>
              <dd className="font-mono break-all">{certificate.subject}</dd>
              <dt className="text-muted">SHA-256</dt>
              <dd className="font-mono break-all">{certificate.sha256}</dd>
              <dt className="text-muted">Valid until</dt>
              <dd className="font-mono">{certificate.not_after}</dd>
            </dl>
            <Button variant="outline" onClick={() => trust(certificate.sha256)}>
              Trust this certificate
            </Button>
          </div>
        )}
      </footer>
    </section>
  );
}
