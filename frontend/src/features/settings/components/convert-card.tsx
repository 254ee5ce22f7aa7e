import { useId, useRef, useState } from 'react';

import { Button } from '@/components/ui/button';
import { SettingsCard } from '@/features/settings/components/settings-card';
import { TextField } from '@/features/settings/components/text-field';
import { api } from '@/lib/api';
import { failureText } from '@/lib/api-client';
import type { ConvertPreset, FfmpegStatus, Quality } from '@/types/api';
import type { SettingsFormProps } from '@/types/settings';
import { QUALITY_CHOICES } from '@/utils/quality';

// x264's speed against size: a slower preset makes a smaller file at the same quality.
const PRESETS: ConvertPreset[] = ['veryfast', 'faster', 'medium'];

const selectClasses = 'w-full rounded-control border border-edge bg-surface px-3 py-2 text-fg focus:border-accent';

type Tested = { status: FfmpegStatus } | { error: string } | null;

function Select<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: { value: T; label: string }[];
  onChange: (value: T) => void;
}) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className="mb-1.5 block text-caption font-semibold tracking-caption text-muted uppercase">
        {label}
      </label>
      <select id={id} value={value} onChange={(event) => onChange(event.target.value as T)} className={selectClasses}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}

// What a test of the ffmpeg named found: its version, the encoders that work and the one in use,
// or why it cannot be used.
function TestAnswer({ tested }: { tested: Tested }) {
  if (tested === null) return null;
  if ('error' in tested) return <p className="text-caption break-words text-danger-text">{tested.error}</p>;
  const { status } = tested;
  if (!status.available)
    return <p className="text-caption break-words text-danger-text">{status.message ?? 'ffmpeg cannot be used'}</p>;
  return (
    <div role="group" aria-label="ffmpeg found" className="space-y-0.5 text-caption text-success-text">
      {status.version !== undefined && <p>ffmpeg {status.version}</p>}
      <p className="text-muted">Encoders that work: {status.encoders.join(', ')}</p>
      {status.encoder !== undefined && <p>Encoder in use: {status.encoder}</p>}
      {!status.tone_mapping && <p className="text-warning">HDR files cannot be brought to SDR with this ffmpeg</p>}
    </div>
  );
}

// How a batch converts on the way to the drive: the quality a batch starts with, the ffmpeg used
// (tried before it is saved), x264's preset, whether hardware encoders may be used, and the audio
// track kept.
export function ConvertCard({ config, onChange }: SettingsFormProps) {
  const { storage } = config;
  const [tested, setTested] = useState<Tested>(null);
  const [testing, setTesting] = useState(false);
  const latestTest = useRef(0);
  const softwareId = useId();

  // Only the latest test's answer is shown: the first look at an ffmpeg may take seconds.
  const test = async () => {
    const run = ++latestTest.current;
    setTesting(true);
    setTested(null);
    let answer: Tested;
    try {
      answer = {
        status: await api.testFfmpeg({
          ffmpeg_path: storage.ffmpeg_path ?? '',
          software_encoder_only: storage.software_encoder_only ?? false,
        }),
      };
    } catch (failure) {
      answer = { error: failureText(failure) };
    }
    if (run !== latestTest.current) return;
    setTested(answer);
    setTesting(false);
  };

  return (
    <SettingsCard icon="🎞️" title="Converting">
      <Select<Quality>
        label="Quality"
        value={storage.quality ?? 'original'}
        options={QUALITY_CHOICES}
        onChange={(value) => onChange('storage', 'quality', value)}
      />
      <div className="space-y-2">
        <div className="flex items-end gap-2">
          <div className="min-w-0 flex-1">
            <TextField
              label="ffmpeg"
              value={storage.ffmpeg_path}
              placeholder="ffmpeg on the PATH"
              inputClassName="bg-surface"
              onChange={(value) => onChange('storage', 'ffmpeg_path', value)}
            />
          </div>
          <Button variant="outline" className="shrink-0" onClick={() => void test()}>
            {testing ? 'Testing…' : 'Test'}
          </Button>
        </div>
        <p className="text-caption text-dim">ffprobe is looked for beside it</p>
        <TestAnswer tested={tested} />
      </div>
      <Select<ConvertPreset>
        label="Encoder speed"
        value={storage.convert_preset ?? 'veryfast'}
        options={PRESETS.map((preset) => ({ value: preset, label: preset }))}
        onChange={(value) => onChange('storage', 'convert_preset', value)}
      />
      <div className="flex items-center gap-2">
        <input
          id={softwareId}
          type="checkbox"
          checked={storage.software_encoder_only ?? false}
          onChange={(event) => onChange('storage', 'software_encoder_only', event.target.checked)}
          className="size-4 accent-accent"
        />
        <label htmlFor={softwareId} className="text-small">
          Software encoding only
        </label>
      </div>
      <TextField
        label="Preferred audio language"
        value={storage.audio_language}
        placeholder="e.g. eng"
        hint="The first audio track in this language is kept; otherwise the default track"
        inputClassName="bg-surface"
        onChange={(value) => onChange('storage', 'audio_language', value)}
      />
    </SettingsCard>
  );
}
