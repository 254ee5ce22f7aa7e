import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { MovieCard } from '@/features/movies/components/movie-card';
import type { MovieRecord } from '@/types/api';

const HEAT: MovieRecord = {
  id: 1,
  title: 'Heat',
  year: 1995,
  tmdbId: 949,
  genres: [],
  tags: [],
  filePath: '/m/Heat/Heat.mkv',
  fileSizeBytes: 4_294_967_295,
  quality: 'Bluray-1080p',
  posterUrl: 'http://10.0.0.9:7878/poster.jpg',
};

const renderCard = (movie: MovieRecord, selected = false, watched = false, onDrive = false) =>
  render(
    <MovieCard
      movie={movie}
      selected={selected}
      watched={watched}
      onDrive={onDrive}
      onToggle={() => {}}
      tabIndex={0}
    />,
  );

// The card's words as a reader meets them, without the punctuation a name sets between them.
const words = (text: string) => text.replace(/[^\p{L}\p{N}.]+/gu, ' ').trim();

describe('MovieCard', () => {
  it.each([
    [HEAT, false, false, false, 'Heat, 1995, Bluray-1080p, 4.3 GB', 'Heat 1995 Bluray 1080p 4.3 GB'],
    [
      HEAT,
      true,
      true,
      false,
      'Heat, 1995, Bluray-1080p, 4.3 GB, Watched, selected',
      'Heat 1995 Bluray 1080p 4.3 GB Watched',
    ],
    [
      { ...HEAT, quality: '' },
      false,
      true,
      true,
      'Heat, 1995, 4.3 GB, Watched, On the drive',
      'Heat 1995 4.3 GB Watched On the drive',
    ],
    [
      HEAT,
      false,
      false,
      true,
      'Heat, 1995, Bluray-1080p, 4.3 GB, On the drive',
      'Heat 1995 Bluray 1080p 4.3 GB On the drive',
    ],
  ])(
    'is named after all it shows, and shows only what its name holds: %#',
    (movie, selected, watched, onDrive, name, seen) => {
      renderCard(movie, selected, watched, onDrive);
      const card = screen.getByRole('button', { name, pressed: selected });
      expect(words(card.textContent!)).toBe(seen);
    },
  );

  it('shows the placeholder alone when the poster cannot be loaded, so its text still matches its name', () => {
    const { container } = renderCard(HEAT);
    const poster = container.querySelector('img')!;
    expect(poster).toHaveAttribute('alt', '');
    fireEvent.error(poster);
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText('🎬')).toBeInTheDocument();
    expect(words(screen.getByRole('button').textContent!)).toBe('Heat 1995 Bluray 1080p 4.3 GB');
  });
});
