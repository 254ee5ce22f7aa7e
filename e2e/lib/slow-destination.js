// A destination file that takes only what the test reads from it, so that a batch can be caught
// mid-copy: a named pipe where the copy will write.
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

// The copy now writes "<name>.wayfold-part" and replaces anything but a regular file there, so a
// pipe no longer holds it mid-file: the journeys that need one are skipped with this reason until
// they hold the copy another way (the backend's drive tests pause a FUSE drive for it).
export const NO_HELD_COPY =
  'a named pipe no longer holds a copy mid-file: the copy writes a part file that replaces it';

export async function pipeAt(file) {
  await mkdir(path.dirname(file), { recursive: true });
  await promisify(execFile)('mkfifo', [file]);
}

// Reads `size` bytes from the pipe's open `reader`, or all it gets until the copy closes it.
export async function take(reader, size = Infinity) {
  const buffer = Buffer.alloc(256 * 1024);
  let total = 0;
  while (total < size) {
    const { bytesRead } = await reader.read(buffer, 0, Math.min(buffer.length, size - total));
    if (bytesRead === 0) break;
    total += bytesRead;
  }
  return total;
}
