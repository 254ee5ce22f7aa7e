// "1 movie", "2 movies", "0 movies": the count and its noun, the plural given where it is not the
// noun and an "s".
export const countOf = (count: number, noun: string, plural = `${noun}s`) => `${count} ${count === 1 ? noun : plural}`;
