import { afterEach, describe, expect, it, vi } from 'vitest';

import { folderPlaceholder, folderProblemWords } from '@/features/settings/utils/folder-words';

describe('folderProblemWords', () => {
  it.each([
    [
      'Value error, the folder is the root of the system disk',
      'Choose a folder on the drive, not the root of the system disk',
    ],
    ['the folder is the root of the system disk', 'Choose a folder on the drive, not the root of the system disk'],
    [
      'Value error, the folder is not an absolute path',
      'Write the whole path of the folder, from the root of its drive',
    ],
    ['the folder holds a "." or ".." name', 'Write the path without "." or ".." in it'],
    ['the folder holds a control character (a line break, a tab)', 'Take the line break or tab out of the path'],
    ["the folder lies in the system's own folder /etc", 'Choose a folder on the drive, not one in /etc'],
    ['the folder lies below /media/usb/file.mkv, which is not a folder', '/media/usb/file.mkv is a file, not a folder'],
    ['Value error, the folder is unlike any other', 'The folder is unlike any other'],
  ])('%s', (rule, words) => {
    expect(folderProblemWords(rule)).toBe(words);
  });
});

describe('folderPlaceholder', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/140.0', 'e.g. /media/usb/Wayfold/Movies'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/140.0', 'e.g. D:\\Wayfold\\Movies\\'],
  ])('on %s', (userAgent, placeholder) => {
    vi.stubGlobal('navigator', { ...navigator, userAgent });
    expect(folderPlaceholder('Movies')).toBe(placeholder);
  });
});
