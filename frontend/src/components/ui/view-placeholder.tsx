import type { ReactNode } from 'react';

import { cn } from '@/utils/cn';

// Stands in for a view that is not built yet, inside the frame the finished view will have.
export function ViewPlaceholder({
  title,
  className,
  children,
}: {
  title: string;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <section aria-label={title} className={cn('flex h-full min-h-0 flex-col', className)}>
      <h2 className="px-4 py-3 font-bold">{title}</h2>
      <div className="px-4 text-small text-dim">{children}</div>
    </section>
  );
}
