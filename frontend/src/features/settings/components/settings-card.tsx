import type { ReactNode } from 'react';

// The frame of the storage cards: icon and title over the card's inputs.
export function SettingsCard({ icon, title, children }: { icon: string; title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="space-y-3 rounded-card border border-line bg-panel px-5 py-4">
      <h3 className="font-bold">
        <span aria-hidden="true">{icon}</span> {title}
      </h3>
      {children}
    </section>
  );
}
