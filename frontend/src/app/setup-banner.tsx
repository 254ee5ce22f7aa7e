interface SetupBannerProps {
  items: string[];
  onGoToSettings: () => void;
}

export function SetupBanner({ items, onGoToSettings }: SetupBannerProps) {
  if (items.length === 0) return null;
  return (
    <section
      aria-label="Setup incomplete"
      className="flex shrink-0 items-center gap-3 border-b border-warning-line bg-warning-bg px-6 py-2 text-small text-warning"
    >
      <span className="font-semibold whitespace-nowrap">⚠ Setup incomplete:</span>
      <span className="min-w-0 flex-1 truncate">{items.join(' · ')}</span>
      <button
        type="button"
        onClick={onGoToSettings}
        className="shrink-0 rounded-control border border-warning/40 px-3 py-1 font-semibold hover:bg-warning/10"
      >
        Go to Settings
      </button>
    </section>
  );
}
