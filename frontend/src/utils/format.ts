const TB = 1e12;
const GB = 1e9;
const MB = 1e6;

// Rounding the quotient of the byte count keeps exact halves exact (1.45 GB shows as 1.5 GB).
const oneDecimal = (bytes: number, unit: number) => (Math.round(bytes / (unit / 10)) / 10).toFixed(1);

// Decimal units, rounded half up; anything below 1 GB, negatives included, shows in whole MB.
export function formatSize(bytes: number): string {
  if (bytes >= TB) return `${oneDecimal(bytes, TB)} TB`;
  if (bytes >= GB) return `${oneDecimal(bytes, GB)} GB`;
  return `${Math.round(bytes / MB)} MB`;
}

// Decimal units with no TB step: 1500 GB stays 1500.0 GB.
export function formatSeasonSize(bytes: number): string {
  if (bytes >= GB) return `${oneDecimal(bytes, GB)} GB`;
  return `${Math.round(bytes / MB)} MB`;
}

// 45m, 1h, 2h 15m; nothing for 0.
export function formatDuration(minutes: number | undefined): string {
  if (!minutes) return '';
  if (minutes < 60) return `${minutes}m`;
  const rest = minutes % 60;
  return `${Math.floor(minutes / 60)}h${rest > 0 ? ` ${rest}m` : ''}`;
}

// Drive and folder sizes: decimal units with one decimal down to MB, then whole bytes.
export function formatDiskSize(bytes: number): string {
  if (bytes >= TB) return `${oneDecimal(bytes, TB)} TB`;
  if (bytes >= GB) return `${oneDecimal(bytes, GB)} GB`;
  if (bytes >= MB) return `${oneDecimal(bytes, MB)} MB`;
  return `${bytes} B`;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

export const seasonCode = (seasonNumber: number) => `S${twoDigits(seasonNumber)}`;

export const episodeCode = (episodeNumber: number) => `E${twoDigits(episodeNumber)}`;

// S01E07
export const seasonEpisodeCode = (seasonNumber: number, episodeNumber: number) =>
  seasonCode(seasonNumber) + episodeCode(episodeNumber);
