import { sentence } from '@/utils/format';

// The settings' rules word a refused folder for the log ("Value error, the folder is the root of
// the system disk"); the field says what to do instead, in plain words.
const PLAIN_WORDS: [RegExp, (match: RegExpMatchArray) => string][] = [
  [/is the root of the system disk/, () => 'Choose a folder on the drive, not the root of the system disk'],
  [/is not an absolute path/, () => 'Write the whole path of the folder, from the root of its drive'],
  [/holds a "\." or "\.\." name/, () => 'Write the path without "." or ".." in it'],
  [/holds a control character/, () => 'Take the line break or tab out of the path'],
  [/holds a NUL character/, () => 'Take the NUL character out of the path'],
  [/lies in the system's own folder (.+)$/, ([, folder]) => `Choose a folder on the drive, not one in ${folder}`],
  [/lies below (.+), which is not a folder$/, ([, file]) => `${file} is a file, not a folder`],
];

export function folderProblemWords(rule: string): string {
  for (const [pattern, words] of PLAIN_WORDS) {
    const match = rule.match(pattern);
    if (match) return words(match);
  }
  return sentence(rule.replace(/^Value error, /, ''));
}

export const FOLDER_NOT_THERE = 'This folder does not exist yet: is the drive connected?';

// Paths as the system the page runs on writes them: the backend runs beside the page.
export const onWindows = () => /windows/i.test(navigator.userAgent);

export const folderPlaceholder = (name: string) =>
  onWindows() ? `e.g. D:\\Wayfold\\${name}\\` : `e.g. /media/usb/Wayfold/${name}`;
