// The movies journeys copy, on real drives (drives.js): the fake library of three movies, written
// once for the test file, and its folders and the queue panel's parts from queue-parts.js.
import { rm } from 'node:fs/promises';
import { after } from 'node:test';

import { journeyWithFolders } from './harness.js';
import { queueFolders, writeQueueLibrary } from './queue-parts.js';

export * from './queue-parts.js';

const library = await writeQueueLibrary();
after(() => rm(library, { recursive: true, force: true }));

export const ON_REQUEST = 'Stopped on request';

// The sources on a FAT32 drive (`held`) or in a plain folder; the movies and TV folders on tmpfs
// drives of the sizes given, or in plain folders (queue-parts.js).
export function queueJourney(name, run, { held = false, moviesDrive = '32m', tvDrive = null, timeout } = {}) {
  journeyWithFolders(name, run, {
    data: library,
    drives: true,
    timeout,
    setUp: ({ drives }) => queueFolders({ drives, held, moviesDrive, tvDrive }),
  });
}

export { library as queueLibrary };
