import { useId, useState } from 'react';

import { cn } from '@/utils/cn';

interface TextFieldProps {
  label: string;
  value: string | number | undefined;
  onChange: (value: string) => void;
  type?: 'text' | 'password';
  placeholder?: string;
  hint?: string;
  // What is wrong with the value (the field is marked invalid), or what to watch for: shown under
  // the field and read with it.
  problem?: string;
  warning?: string;
  inputClassName?: string;
}

// A captioned monospace input; whatever is typed goes back as text. A password input has a
// toggle that shows its value inside the input, never anywhere else on the page.
export function TextField({
  label,
  value,
  onChange,
  type = 'text',
  placeholder,
  hint,
  problem,
  warning,
  inputClassName,
}: TextFieldProps) {
  const id = useId();
  const noteId = `${id}-note`;
  const note = problem ?? warning;
  const [revealed, setRevealed] = useState(false);
  const secret = type === 'password';
  return (
    <div>
      <label htmlFor={id} className="mb-1.5 block text-caption font-semibold tracking-caption text-muted uppercase">
        {label}
      </label>
      <div className="relative">
        <input
          id={id}
          type={secret && !revealed ? 'password' : 'text'}
          value={value ?? ''}
          placeholder={placeholder}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => onChange(event.target.value)}
          aria-invalid={problem !== undefined || undefined}
          aria-describedby={note !== undefined ? noteId : undefined}
          className={cn(
            'w-full rounded-control border border-edge px-3 py-2 font-mono text-fg focus:border-accent',
            problem !== undefined && 'border-danger-text',
            secret && 'pr-16',
            inputClassName ?? 'bg-field',
          )}
        />
        {secret && (
          <button
            type="button"
            aria-label={`${revealed ? 'Hide' : 'Show'} ${label}`}
            onClick={() => setRevealed((shown) => !shown)}
            className="absolute inset-y-0 right-0 px-3 text-small text-dim hover:text-fg"
          >
            {revealed ? 'Hide' : 'Show'}
          </button>
        )}
      </div>
      {hint && <p className="mt-1 text-caption text-dim">{hint}</p>}
      {note !== undefined && (
        <p
          id={noteId}
          role={problem !== undefined ? 'alert' : 'status'}
          className={cn('mt-1 text-caption', problem !== undefined ? 'text-danger-text' : 'text-warning')}
        >
          {note}
        </p>
      )}
    </div>
  );
}
