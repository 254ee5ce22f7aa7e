import * as AlertDialog from '@radix-ui/react-alert-dialog';
import { type ReactNode, useEffect, useRef, useState } from 'react';

import { cn } from '@/utils/cn';

interface ConfirmDialogProps {
  title: ReactNode;
  children: ReactNode;
  // The two answers, each a button; the first cancels and takes the focus when the dialog opens.
  cancel: ReactNode;
  confirm: ReactNode;
  onCancel: () => void;
  // The element the dialog and its backdrop are drawn in; the page's body when none.
  container?: HTMLElement | null;
  backdrop?: string;
  className?: string;
}

// A modal question: the focus moves in and stays there, the rest of the page is hidden from
// screen readers and the pointer, Escape cancels, and the focus goes back to where it was.
export function ConfirmDialog({
  title,
  children,
  cancel,
  confirm,
  onCancel,
  container,
  backdrop,
  className,
}: ConfirmDialogProps) {
  // The primitive hides the rest of the page with aria-hidden once its content is in; inert also
  // takes the controls there out of reach, so that nothing hidden can hold the focus.
  const inerted = useRef<HTMLElement[]>([]);
  // The control that opened the question, which the focus goes back to.
  const [opener] = useState(() => document.activeElement);
  const makeInert = () =>
    requestAnimationFrame(() => {
      inerted.current = [...document.querySelectorAll<HTMLElement>('[data-aria-hidden="true"]')];
      for (const element of inerted.current) element.inert = true;
    });
  useEffect(() => () => inerted.current.forEach((element) => (element.inert = false)), []);
  return (
    <AlertDialog.Root open onOpenChange={(open) => !open && onCancel()}>
      <AlertDialog.Portal container={container}>
        {backdrop && <AlertDialog.Overlay className={backdrop} />}
        <AlertDialog.Content
          onOpenAutoFocus={makeInert}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            if (opener instanceof HTMLElement) opener.focus();
          }}
          className={cn('rounded-card border border-danger-bar bg-surface', className)}
        >
          <AlertDialog.Title className="font-bold text-danger-text">{title}</AlertDialog.Title>
          <AlertDialog.Description asChild>
            <div>{children}</div>
          </AlertDialog.Description>
          <div className="mt-4 flex gap-2">
            <AlertDialog.Cancel asChild>{cancel}</AlertDialog.Cancel>
            <AlertDialog.Action asChild>{confirm}</AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
