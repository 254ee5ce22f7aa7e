import { useId } from 'react';

import { toolbarControl } from '@/components/ui/toolbar-controls';
import type { FfmpegStatus, Quality } from '@/types/api';
import { cn } from '@/utils/cn';
import { qualityChoices } from '@/utils/quality';

interface QualitySelectProps {
  value: Quality;
  onChange: (quality: Quality) => void;
  // The saved ffmpeg's status; null while not known.
  ffmpeg: FfmpegStatus | null;
  disabled: boolean;
}

// What the next batch writes. Without a working ffmpeg only "Original" may be chosen, and why
// stands beside the select.
export function QualitySelect({ value, onChange, ffmpeg, disabled }: QualitySelectProps) {
  const id = useId();
  const why = ffmpeg?.available === false ? ffmpeg.message : undefined;
  return (
    <div className="flex flex-wrap items-center gap-x-2 gap-y-1 text-small">
      <label htmlFor={id} className="text-muted">
        Quality
      </label>
      <select
        id={id}
        value={value}
        disabled={disabled}
        aria-describedby={why !== undefined ? `${id}-why` : undefined}
        onChange={(event) => onChange(event.target.value as Quality)}
        className={cn(toolbarControl, 'py-1 disabled:opacity-60')}
      >
        {qualityChoices(ffmpeg?.available).map((choice) => (
          <option key={choice.value} value={choice.value} disabled={choice.disabled}>
            {choice.label}
          </option>
        ))}
      </select>
      {why !== undefined && (
        <span id={`${id}-why`} className="min-w-0 flex-1 text-caption break-words text-warning">
          {why}
        </span>
      )}
    </div>
  );
}
