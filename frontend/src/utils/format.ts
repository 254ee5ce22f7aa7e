const TB = 1e12;
const GB = 1e9;
const MB = 1e6;

// Decimal units, rounded half up; anything below 1 GB, negatives included, shows in whole MB.
// Rounding the quotient of the byte count keeps exact halves exact (1.45 GB shows as 1.5 GB).
export function formatSize(bytes: number): string {
  if (bytes >= TB) return `${(Math.round(bytes / (TB / 10)) / 10).toFixed(1)} TB`;
  if (bytes >= GB) return `${(Math.round(bytes / (GB / 10)) / 10).toFixed(1)} GB`;
  return `${Math.round(bytes / MB)} MB`;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

export const seasonCode = (seasonNumber: number) => `S${twoDigits(seasonNumber)}`;

export const episodeCode = (episodeNumber: number) => `E${twoDigits(episodeNumber)}`;

// S01E07
export const seasonEpisodeCode = (seasonNumber: number, episodeNumber: number) =>
  seasonCode(seasonNumber) + episodeCode(episodeNumber);
