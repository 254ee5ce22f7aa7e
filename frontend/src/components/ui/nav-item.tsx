import type { ComponentProps } from 'react';

import { cn } from '@/utils/cn';

interface NavItemProps extends ComponentProps<'button'> {
  active: boolean;
}

// A tab or menu entry; the current one is drawn in accent text on the highlight colour.
export function NavItem({ active, className, ...props }: NavItemProps) {
  return (
    <button
      type="button"
      className={cn(
        'rounded-control font-medium',
        active ? 'bg-highlight text-accent-text' : 'text-muted hover:bg-line hover:text-fg',
        className,
      )}
      {...props}
    />
  );
}
