import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { App } from '@/app/app';
import { followBatch } from '@/features/queue/utils/batch-follow';
import { followStoredQueue } from '@/features/queue/utils/stored-queue';

import './index.css';

followStoredQueue();
followBatch();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
