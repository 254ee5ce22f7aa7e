// What of a show or season is in the TV folder: "On the drive", or "8 of 13 on the drive"; nothing
// when none of it is. Words, not a sign: the mark is read as it is seen.
export function DiskMark({ text }: { text: string | null }) {
  if (text === null) return null;
  return (
    <span className={text === 'On the drive' ? 'ml-2 text-small text-success-text' : 'ml-2 text-small text-warning'}>
      {' '}
      {text}
    </span>
  );
}
