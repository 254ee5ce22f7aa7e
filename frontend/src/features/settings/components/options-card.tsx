import { useId } from 'react';

import type { SettingsFormProps } from '@/types/settings';
import { cn } from '@/utils/cn';

type OptionKey = 'preserve_structure' | 'skip_existing' | 'hide_watched_default' | 'copy_subtitles' | 'verify_copies';

const OPTIONS: { key: OptionKey; text: string; description: string }[] = [
  {
    key: 'preserve_structure',
    text: 'Preserve folder structure',
    description: 'Keeps Sonarr/Radarr path layout inside the destination',
  },
  {
    key: 'skip_existing',
    text: 'Skip files already at destination',
    description: "Won't re-copy a file that already exists",
  },
  {
    key: 'hide_watched_default',
    text: 'Hide watched by default',
    description: 'Start with watched content hidden on Movies and TV tabs',
  },
  {
    key: 'copy_subtitles',
    text: 'Copy subtitles',
    description: 'Brings .srt, .ass, .ssa, .sub, .idx and .vtt files named like the video along',
  },
  {
    key: 'verify_copies',
    text: 'Verify copies',
    description: 'Reads each copied file back and compares it with the source (slower)',
  },
];

function SwitchRow({
  text,
  description,
  on,
  onToggle,
}: {
  text: string;
  description: string;
  on: boolean;
  onToggle: () => void;
}) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4 px-5 py-3">
      <div>
        <div id={`${id}-text`} className="font-medium">
          {text}
        </div>
        <div id={`${id}-description`} className="text-caption text-muted">
          {description}
        </div>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-labelledby={`${id}-text`}
        aria-describedby={`${id}-description`}
        onClick={onToggle}
        className={cn('relative h-5 w-9 shrink-0 rounded-full', on ? 'bg-accent' : 'bg-off')}
      >
        <span
          aria-hidden="true"
          className={cn(
            'absolute top-0.5 size-4 rounded-full bg-white transition-[left]',
            on ? 'left-[18px]' : 'left-0.5',
          )}
        />
      </button>
    </div>
  );
}

// The copy options, each a switch that flips its storage flag.
export function OptionsCard({ config, onChange }: SettingsFormProps) {
  return (
    <section aria-label="Options" className="divide-y divide-line rounded-card border border-line bg-surface">
      {OPTIONS.map(({ key, text, description }) => (
        <SwitchRow
          key={key}
          text={text}
          description={description}
          on={config.storage[key] ?? false}
          onToggle={() => onChange('storage', key, !(config.storage[key] ?? false))}
        />
      ))}
    </section>
  );
}
