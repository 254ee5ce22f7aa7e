import { cn } from '@/utils/cn';

// The loading mark: "⟳", turning once per second.
export function Spinner({ className }: { className?: string }) {
  return (
    <span aria-hidden="true" className={cn('inline-block animate-spinner', className)}>
      ⟳
    </span>
  );
}
