// Real drives for the journeys: a tmpfs of a fixed size (a small drive; `umount -l` pulls it while
// files are open on it) and a FAT32 image through FUSE whose process can be paused, so that every
// read and write on it waits: a copy from it or to it held mid-file. They are mounted in a mount namespace of their own, kept
// by a small process; the backend is started inside it (`prefix`), and the journey reaches the
// drives' files through that process's root (`seen`). Nothing mounted there is seen outside, and it
// all goes once the namespace's processes end, even when the journey dies half-way.
import { execFile, spawn } from 'node:child_process';
import { access, constants, mkdir, mkdtemp, readFile, rm, truncate, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const alive = new Set();
process.on('exit', () => {
  for (const child of alive) {
    child.kill('SIGCONT');
    child.kill('SIGKILL');
  }
});

function track(child) {
  alive.add(child);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  exited.then(() => alive.delete(child));
  return exited;
}

const onPath = (tool) =>
  run('sh', ['-c', `command -v ${tool}`]).then(
    () => true,
    () => false,
  );

// Why these drives cannot be had here, or null. They need root (CI runs as root), mount namespaces,
// /dev/fuse, and fusefat and dosfstools (scripts/setup installs them).
async function drivesMissing() {
  if (process.platform !== 'linux') return 'mount namespaces are Linux only';
  if (process.getuid() !== 0) return 'mounting a test drive needs root';
  const fuse = await access('/dev/fuse', constants.R_OK | constants.W_OK).then(
    () => null,
    () => 'no /dev/fuse',
  );
  if (fuse) return fuse;
  for (const tool of ['unshare', 'nsenter', 'fusefat', 'mkfs.vfat']) if (!(await onPath(tool))) return `no ${tool}`;
  return null;
}

export class DrivesMissing extends Error {}

// A mount namespace of its own, with its folder for mount points and images; throws DrivesMissing
// with the reason when drives cannot be mounted here.
export async function openDrives() {
  const missing = await drivesMissing();
  if (missing) throw new DrivesMissing(missing);
  const root = await mkdtemp(path.join(tmpdir(), 'wayfold-drives-'));
  // It says "ready" once its mounts are private, and ends when its input does (when this process
  // goes, however it goes).
  const holder = spawn('unshare', ['-m', '--propagation', 'private', 'sh', '-c', 'echo ready; exec cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const holderExited = track(holder);
  let stderr = '';
  holder.stderr.on('data', (chunk) => (stderr += chunk));
  const ready = await new Promise((resolve) => {
    holder.stdout.once('data', (chunk) => resolve(String(chunk).startsWith('ready')));
    holderExited.then(() => resolve(false));
  });
  if (!ready) {
    await rm(root, { recursive: true, force: true });
    throw new DrivesMissing(`no private mount namespace: ${stderr.trim()}`);
  }
  return new Drives(root, holder, holderExited);
}

class Drives {
  constructor(root, holder, holderExited) {
    this.root = root;
    this.holder = holder;
    this.holderExited = holderExited;
    this.fats = [];
    this.mounted = [];
    // What a process needs before its command to see the drives.
    this.prefix = ['nsenter', '-t', String(holder.pid), '-m', '--'];
  }

  // `file` (a path in the namespace) as this process reaches it.
  seen(file) {
    return path.join(`/proc/${this.holder.pid}/root`, file);
  }

  inside(command, ...args) {
    return run(this.prefix[0], [...this.prefix.slice(1), command, ...args]);
  }

  async isMounted(dir) {
    const table = await readFile(`/proc/${this.holder.pid}/mountinfo`, 'utf8');
    return table.includes(` ${dir} `);
  }

  // A drive of `size` (mount's form: "8m") at `root/name`.
  async tmpfs(name, size) {
    const dir = path.join(this.root, name);
    await mkdir(dir, { recursive: true });
    await this.inside('mount', '-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', dir);
    this.mounted.push(dir);
    return dir;
  }

  // A fresh FAT32 drive of `mebibytes` at `root/name`: `{ dir, pause(), resume(), slow(),
  // remount() }`. While it is paused, whatever touches it waits (keep this process's own reads off
  // it meanwhile). `remount()` after writing to it, so that reads go to the drive, not to the cache.
  async fat(name, mebibytes = 64) {
    const dir = path.join(this.root, name);
    const image = path.join(this.root, `${name}.img`);
    await mkdir(dir, { recursive: true });
    await writeFile(image, '');
    await truncate(image, mebibytes * 1024 * 1024);
    await run('mkfs.vfat', ['-F', '32', image]);
    let child, exited, gone;
    const mount = async () => {
      child = spawn(this.prefix[0], [...this.prefix.slice(1), 'fusefat', '-f', '-o', 'rw+', image, dir], {
        stdio: 'ignore',
      });
      exited = track(child);
      gone = false;
      exited.then(() => (gone = true));
      const deadline = Date.now() + 20_000;
      while (!(await this.isMounted(dir))) {
        if (gone || Date.now() > deadline) throw new Error(`fusefat did not mount ${dir}`);
        await sleep(10);
      }
    };
    let slowed = null;
    const drive = {
      dir,
      pause: () => {
        drive.full();
        child.kill('SIGSTOP');
      },
      resume: () => {
        drive.full();
        child.kill('SIGCONT');
      },
      // A slow drive: it runs 1 ms in every 50, so that whatever reads it can be caught in the act.
      slow: () => {
        const slice = () => {
          child.kill('SIGCONT');
          slowed = setTimeout(() => {
            child.kill('SIGSTOP');
            slowed = setTimeout(slice, 50);
          }, 1);
        };
        slice();
      },
      full: () => {
        clearTimeout(slowed);
        slowed = null;
      },
      unmount: async () => {
        drive.resume();
        if (gone) return;
        // fusefat leaves when its file system is unmounted; one already pulled and still held open
        // is ended.
        await this.inside('umount', dir).catch(() => child.kill('SIGKILL'));
        const late = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(late);
      },
      remount: async () => {
        await drive.unmount();
        await mount();
      },
    };
    await mount();
    this.fats.push(drive);
    return drive;
  }

  resumeAll() {
    for (const drive of this.fats) drive.resume();
  }

  // The drive at `dir` pulled as a person pulls it: detached at once, even with files open on it;
  // its mount point stays behind as an empty folder of the system disk.
  async pull(dir) {
    await this.inside('umount', '-l', dir);
  }

  async close() {
    for (const drive of this.fats) await drive.unmount();
    for (const dir of this.mounted) await this.inside('umount', '-l', dir).catch(() => {});
    this.holder.stdin.end();
    await this.holderExited;
    await rm(this.root, { recursive: true, force: true });
  }
}

// Pauses `drive`, the source or the destination of the next copy, once that copy has written
// `bytes` (by the backend's activity record), so that it is held mid-file; answers the copy's
// record. Call it before the press that starts the batch, so that it watches from the first byte.
// Throws when the copy ends first.
export function holdMidFile(backend, drive, bytes = 1024 * 1024) {
  const held = watchAndPause(backend, drive, bytes);
  // The journey awaits it; one that has failed before then no longer cares.
  held.catch(() => {});
  return held;
}

async function watchAndPause(backend, drive, bytes) {
  const inFlight = async () => (await (await fetch(`${backend.url}/api/queue/activity`)).json()).copying;
  const deadline = Date.now() + 20_000;
  // However fast the machine, the copy does not outrun this watch.
  drive.slow();
  try {
    for (;;) {
      const [copy] = await inFlight();
      if (copy && copy.copied_bytes >= bytes) {
        drive.pause();
        const held = (await inFlight()).find((c) => c.id === copy.id);
        if (!held || held.copied_bytes >= held.total_bytes)
          throw new Error(`the copy of ${copy.label} ended before its drive was paused: give it a larger file`);
        return held;
      }
      if (Date.now() > deadline) throw new Error(`no copy reached ${bytes} bytes`);
      await sleep(5);
    }
  } catch (error) {
    drive.resume();
    throw error;
  }
}
