import { useRef, useState } from 'react';

import { Button } from '@/components/ui/button';
import { TextField } from '@/features/settings/components/text-field';
import { failureText } from '@/lib/api-client';
import type { ConnectionTestResult } from '@/types/api';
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
  onChange: (key: string, value: string) => void;
  onTest: () => Promise<ConnectionTestResult>;
}

// One server's connection fields and its test. The test's outcome lives only as long as the card
// is shown, and only the latest test's outcome is applied.
export function ConnectionCard({ title, icon, subtitle, fields, values, onChange, onTest }: ConnectionCardProps) {
  const [status, setStatus] = useState<TestStatus>(null);
  const [error, setError] = useState<string | null>(null);
  const latestTest = useRef(0);

  const test = async () => {
    const run = ++latestTest.current;
    const settle = (next: TestStatus, message?: string) => {
      if (run !== latestTest.current) return;
      setStatus(next);
      if (message) setError(message);
    };
    setStatus('testing');
    setError(null);
    try {
      const answer = await onTest();
      settle(answer.connected ? 'ok' : 'fail', answer.connected ? undefined : answer.error);
    } catch (failure) {
      settle('fail', failureText(failure));
    }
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
      </div>
      <footer className="space-y-2 border-t border-line px-5 py-4">
        <Button variant="outline" onClick={test}>
          ⚡ Test Connection
        </Button>
        {error && <p className="font-mono text-caption break-all text-danger-text">{error}</p>}
      </footer>
    </section>
  );
}
