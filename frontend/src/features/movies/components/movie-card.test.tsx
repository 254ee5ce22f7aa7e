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

const renderCard = (movie: MovieRecord, selected = false, watched = false) =>
  render(<MovieCard movie={movie} selected={selected} watched={watched} onToggle={() => {}} tabIndex={0} />);

describe('MovieCard', () => {
  it.each([
    [HEAT, false, false, 'Heat, 1995, Bluray-1080p, 4.3 GB, Unwatched'],
    [HEAT, true, true, 'Heat, 1995, Bluray-1080p, 4.3 GB, Watched, selected'],
    [{ ...HEAT, quality: '' }, false, true, 'Heat, 1995, 4.3 GB, Watched'],
  ])('is named after all it shows: %#', (movie, selected, watched, name) => {
    renderCard(movie, selected, watched);
    expect(screen.getByRole('button', { name, pressed: selected })).toBeInTheDocument();
  });

  it('shows the placeholder with title and year when the poster cannot be loaded', () => {
    const { container } = renderCard(HEAT);
    const poster = container.querySelector('img')!;
    expect(poster).toHaveAttribute('alt', '');
    fireEvent.error(poster);
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText('Heat (1995)')).toBeInTheDocument();
    expect(screen.getByText('🎬')).toBeInTheDocument();
  });
});
