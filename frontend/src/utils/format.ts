// Decimal units, as the drive makers and the copy engine count: 1 kB is 1000 bytes. Windows
// Explorer writes binary units under the same names, so its figures read lower.
const UNITS: [number, string][] = [
  [1e12, 'TB'],
  [1e9, 'GB'],
  [1e6, 'MB'],
  [1e3, 'kB'],
];

// Tenths of `unit` in `magnitude`, rounded half up; rounding the quotient of the byte count keeps
// exact halves exact (1.45 GB shows as 1.5 GB).
const tenths = (magnitude: number, unit: number) => Math.round(magnitude / (unit / 10));

// One rule for every size: whole bytes below 1 kB, otherwise one decimal in the largest unit the
// size reaches, after rounding (999,960 bytes show as 1.0 MB, not 1000.0 kB). A negative size
// reads as its magnitude with a minus sign.
export function formatSize(bytes: number): string {
  const sign = bytes < 0 ? '-' : '';
  const magnitude = Math.abs(bytes);
  if (magnitude < 1e3) return `${sign}${Math.round(magnitude)} B`;
  const [unit, name] = UNITS.find(([unit]) => tenths(magnitude, unit) >= 10) ?? UNITS[UNITS.length - 1];
  return `${sign}${(tenths(magnitude, unit) / 10).toFixed(1)} ${name}`;
}

// A copy speed: below 1 MB/s in kB/s, so that a slow copy never reads as nothing.
export function formatSpeed(bytesPerSecond: number): string {
  if (tenths(bytesPerSecond, 1e6) >= 10) return `${formatSize(bytesPerSecond)}/s`;
  return `${(tenths(Math.max(0, bytesPerSecond), 1e3) / 10).toFixed(1)} kB/s`;
}

// One form for every duration: the largest unit and, when not zero, the next one: 45s, 3m 5s,
// 2h 15m, 1h. Running times and times left alike.
export function formatSeconds(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  const [hours, minutes, rest] = [Math.floor(whole / 3600), Math.floor(whole / 60) % 60, whole % 60];
  if (hours > 0) return minutes > 0 ? `${hours}h ${minutes}m` : `${hours}h`;
  if (minutes > 0) return rest > 0 ? `${minutes}m ${rest}s` : `${minutes}m`;
  return `${rest}s`;
}

// A running time in minutes, as Sonarr gives it; nothing for 0 or none.
export function formatDuration(minutes: number | undefined): string {
  if (!minutes) return '';
  return formatSeconds(minutes * 60);
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

export const seasonCode = (seasonNumber: number) => `S${twoDigits(seasonNumber)}`;

export const episodeCode = (episodeNumber: number) => `E${twoDigits(episodeNumber)}`;

// S01E07
export const seasonEpisodeCode = (seasonNumber: number, episodeNumber: number) =>
  seasonCode(seasonNumber) + episodeCode(episodeNumber);
