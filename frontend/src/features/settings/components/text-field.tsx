import { useId, useState } from 'react';

import { cn } from '@/utils/cn';

interface TextFieldProps {
  label: string;
  value: string | number | undefined;
  onChange: (value: string) => void;
  type?: 'text' | 'password';
  placeholder?: string;
  hint?: string;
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
  inputClassName,
}: TextFieldProps) {
  const id = useId();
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
          className={cn(
            'w-full rounded-control border border-edge px-3 py-2 font-mono text-fg focus:border-accent',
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
    </div>
  );
}
