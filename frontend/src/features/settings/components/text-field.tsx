import { useId } from 'react';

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

// A captioned monospace input; whatever is typed goes back as text.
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
  return (
    <div>
      <label htmlFor={id} className="mb-1.5 block text-caption font-semibold tracking-caption text-muted uppercase">
        {label}
      </label>
      <input
        id={id}
        type={type}
        value={value ?? ''}
        placeholder={placeholder}
        spellCheck={false}
        autoComplete="off"
        onChange={(event) => onChange(event.target.value)}
        className={cn(
          'w-full rounded-control border border-line-strong px-3 py-2 font-mono text-fg outline-none focus:border-accent',
          inputClassName ?? 'bg-field',
        )}
      />
      {hint && <p className="mt-1 text-caption text-dim">{hint}</p>}
    </div>
  );
}
