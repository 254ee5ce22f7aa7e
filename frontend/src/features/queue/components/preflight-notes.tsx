// What would make an entry's files fail on the destination drive, told before the copy; the copy
// may still be started.
export function PreflightNotes({ warnings }: { warnings: string[] | undefined }) {
  if (!warnings || warnings.length === 0) return null;
  return (
    <ul
      aria-label="Pre-flight warnings"
      className="mt-1.5 space-y-0.5 rounded-control border border-warning-line bg-warning-bg px-2 py-1 text-caption text-warning"
    >
      {warnings.map((warning) => (
        <li key={warning} className="break-all">
          ⚠ {warning}
        </li>
      ))}
    </ul>
  );
}
