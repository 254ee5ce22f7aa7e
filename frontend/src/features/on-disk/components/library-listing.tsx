import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { groupLibraryFiles, type LibraryMode, type LibraryShow } from '@/features/on-disk/utils/group-library-files';
import { api } from '@/lib/api';
import { useAppStore } from '@/stores/app-store';
import type { ScanRecord, ScannedFile } from '@/types/api';
import { cn } from '@/utils/cn';
import { formatSize } from '@/utils/format';
import { plural } from '@/utils/plural';

interface LibraryListingProps {
  path: string;
  mode: LibraryMode;
}

// One line of the body: the tree is flattened so that only the lines near the viewport are in the
// page, whatever the number of files.
type Line =
  | { kind: 'file'; key: string; name: string; sizeBytes: number; depth: 0 | 2 }
  | { kind: 'show'; key: string; show: LibraryShow; expanded: boolean }
  | { kind: 'season'; key: string; name: string; sizeBytes: number };

const LINE_HEIGHT: Record<Line['kind'], number> = { file: 26, show: 30, season: 24 };

function movieLines(files: ScannedFile[]): Line[] {
  return files.map((file, index) => ({
    kind: 'file',
    key: `${index}`,
    name: file.name,
    sizeBytes: file.sizeBytes,
    depth: 0,
  }));
}

function treeLines(shows: LibraryShow[], expanded: Record<string, boolean>): Line[] {
  const lines: Line[] = [];
  for (const show of shows) {
    const open = expanded[show.name] === true;
    lines.push({ kind: 'show', key: `s:${show.name}`, show, expanded: open });
    if (!open) continue;
    for (const season of show.seasons) {
      const seasonKey = `s:${show.name}/${season.name}`;
      lines.push({ kind: 'season', key: seasonKey, name: season.name, sizeBytes: season.sizeBytes });
      season.files.forEach((file, index) =>
        lines.push({
          kind: 'file',
          key: `${seasonKey}/${index}`,
          name: file.name,
          sizeBytes: file.sizeBytes,
          depth: 2,
        }),
      );
    }
  }
  return lines;
}

export function LibraryListing({ path, mode }: LibraryListingProps) {
  const [scan, setScan] = useState<ScanRecord | null>(null);
  const [scanning, setScanning] = useState(false);
  const [expanded, setExpanded] = useState<Record<string, boolean>>({});

  const runScan = useCallback(async () => {
    if (!path) return;
    setScanning(true);
    try {
      setScan(await api.scanDir(path));
    } catch {
      setScan(null);
    } finally {
      setScanning(false);
    }
  }, [path]);

  // A copy batch that ended, or a delete, changed the folder.
  const driveRevision = useAppStore((state) => state.driveRevision);
  useEffect(() => {
    // The scanning flag shows the request that starts here.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void runScan();
  }, [runScan, driveRevision]);

  const grouped = useMemo(() => (scan ? groupLibraryFiles(scan.files, mode) : null), [scan, mode]);
  const lines = useMemo(() => {
    if (!grouped) return [];
    return mode === 'movies' ? movieLines(grouped as ScannedFile[]) : treeLines(grouped as LibraryShow[], expanded);
  }, [grouped, mode, expanded]);

  const toggleShow = useCallback(
    (name: string) => setExpanded((current) => ({ ...current, [name]: !current[name] })),
    [],
  );

  return (
    <>
      <div className="flex shrink-0 items-center justify-between gap-2 border-b border-line px-3.5 pb-2">
        <span role="status" className="text-tiny text-muted">
          {scan ? `${plural(scan.fileCount, 'file')} · ${formatSize(scan.totalBytes)}` : scanning ? 'Scanning…' : ''}
        </span>
        <button
          type="button"
          onClick={() => {
            setScan(null);
            void runScan();
          }}
          className="rounded-control px-2 py-0.5 text-tiny text-muted hover:bg-line hover:text-fg"
        >
          ↺ Rescan
        </button>
      </div>
      {scanning ? (
        <p className="p-3.5 text-small text-muted">Scanning…</p>
      ) : scan && lines.length === 0 ? (
        <p className="p-3.5 text-small text-muted">No video files found</p>
      ) : (
        <Lines lines={lines} onToggleShow={toggleShow} />
      )}
    </>
  );
}

function Lines({ lines, onToggleShow }: { lines: Line[]; onToggleShow: (name: string) => void }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  // The virtualiser hands out fresh positions on every render; nothing here memoises them.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: lines.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => LINE_HEIGHT[lines[index].kind],
    getItemKey: (index) => lines[index].key,
    overscan: 10,
  });

  return (
    // A stop of its own, so that the keyboard scrolls it too.
    <div
      ref={scrollRef}
      role="list"
      aria-label="Files on disk"
      tabIndex={0}
      className="focus-ring-inset min-h-0 flex-1 overflow-y-auto"
    >
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            role="listitem"
            className="absolute inset-x-0 top-0"
            style={{ height: item.size, transform: `translateY(${item.start}px)` }}
          >
            <LineView line={lines[item.index]} onToggleShow={onToggleShow} />
          </div>
        ))}
      </div>
    </div>
  );
}

const row = 'flex h-full items-center gap-2 px-3.5';

function LineView({ line, onToggleShow }: { line: Line; onToggleShow: (name: string) => void }) {
  if (line.kind === 'show') {
    return (
      <button
        type="button"
        aria-expanded={line.expanded}
        onClick={() => onToggleShow(line.show.name)}
        className={cn(row, 'focus-ring-inset w-full text-left text-small hover:bg-line')}
      >
        <span aria-hidden="true" className="text-dim">
          {line.expanded ? '▾' : '▸'}
        </span>
        <span className="min-w-0 flex-1 truncate font-medium">{line.show.name}</span>
        <span className="text-tiny text-dim">{formatSize(line.show.sizeBytes)}</span>
      </button>
    );
  }
  if (line.kind === 'season') {
    return (
      <div className={cn(row, 'pl-7 text-caption text-muted')}>
        <span className="min-w-0 flex-1 truncate">{line.name}</span>
        <span className="text-tiny text-dim">{formatSize(line.sizeBytes)}</span>
      </div>
    );
  }
  return (
    <div className={cn(row, 'text-caption', line.depth === 0 ? 'border-b border-line' : 'pl-10 text-muted')}>
      <span className="min-w-0 flex-1 truncate" title={line.name}>
        {line.name}
      </span>
      <span className="shrink-0 text-tiny text-dim">{formatSize(line.sizeBytes)}</span>
    </div>
  );
}
