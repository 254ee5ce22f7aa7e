import '@testing-library/jest-dom/vitest';
import '@/testing/fetch-stub';

import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

vi.mock('zustand');

// jsdom lays nothing out, so there is no size to follow; elements keep the size they start with.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
