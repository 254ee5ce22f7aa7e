// "1 file", "2 files": the count with its noun, one form or the other. Nouns whose plural is not
// the noun with an "s" give it.
export const plural = (count: number, noun: string, nouns = `${noun}s`) => `${count} ${count === 1 ? noun : nouns}`;
