import type { ComponentProps } from 'react';

import { cn } from '@/utils/cn';

const variants = {
  primary: 'bg-primary text-white hover:bg-primary-hover',
  danger: 'bg-danger text-white hover:bg-danger-hover',
  outline: 'border border-line-strong text-muted hover:border-accent hover:text-accent-text',
  ghost: 'text-dim hover:text-fg',
};

const sizes = {
  md: 'px-4 py-2 text-body font-semibold',
  sm: 'px-2.5 py-1 text-small',
};

interface ButtonProps extends ComponentProps<'button'> {
  variant?: keyof typeof variants;
  size?: keyof typeof sizes;
}

export function Button({ variant = 'primary', size = 'md', className, type = 'button', ...props }: ButtonProps) {
  return (
    <button
      type={type}
      className={cn('rounded-control disabled:opacity-60', variants[variant], sizes[size], className)}
      {...props}
    />
  );
}
