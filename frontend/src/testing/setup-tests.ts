import '@testing-library/jest-dom/vitest';
import '@/testing/fetch-stub';

import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

vi.mock('zustand');

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
