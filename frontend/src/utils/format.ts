// Decimal units, as the drive makers and the copy engine count: 1 kB is 1000 bytes. Windows
// Explorer writes binary units under the same names, so its figures read lower.
const UNITS: [number, string][] = [
  [1e12, 'TB'],
  [1e9, 'GB'],
  [1e6, 'MB'],
  [1e3, 'kB'],
];

// The figure of `magnitude` in `unit` at three significant digits at most: tenths below 100,
// whole units from there. Rounding the quotient of the byte count keeps exact halves exact (1.45 GB
// shows as 1.5 GB).
function inUnit(magnitude: number, unit: number): number {
  const tenths = Math.round(magnitude / (unit / 10));
  return tenths < 1000 ? tenths / 10 : Math.round(magnitude / unit);
}

const figure = (value: number) => (value < 100 ? value.toFixed(1) : String(value));

// One rule for every size: whole bytes below 1 kB, otherwise the largest unit the size reaches
// with three significant digits at most ("600 MB", "7.2 GB", "41.2 GB"); a figure that rounds to
// 1000 of a unit reads as 1.0 of the next (999,960 bytes show as 1.0 MB, not 1000 kB). A negative
// size reads as its magnitude with a minus sign.
export function formatSize(bytes: number): string {
  const sign = bytes < 0 ? '-' : '';
  const magnitude = Math.abs(bytes);
  if (magnitude < 1e3) return `${sign}${Math.round(magnitude)} B`;
  let index = UNITS.findIndex(([unit]) => magnitude >= unit);
  let value = inUnit(magnitude, UNITS[index][0]);
  if (value >= 1000 && index > 0) value = inUnit(magnitude, UNITS[--index][0]);
  return `${sign}${figure(value)} ${UNITS[index][1]}`;
}

// A copy speed: below 1 kB/s in kB/s too, so that a slow copy never reads as nothing.
export function formatSpeed(bytesPerSecond: number): string {
  if (bytesPerSecond >= 1e3) return `${formatSize(bytesPerSecond)}/s`;
  return `${figure(inUnit(Math.max(0, bytesPerSecond), 1e3))} kB/s`;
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

// A message as a sentence: its first letter capitalised (the copy engine's and the system's texts
// may start in lower case).
export const sentence = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
