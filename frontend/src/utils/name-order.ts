// Names in the order a person reads them: numbers by their value, so "Season 2" comes before
// "Season 10" and E09 before E10 whatever the padding.
export const byName = <T extends { name: string }>(a: T, b: T) =>
  a.name.localeCompare(b.name, undefined, { numeric: true });
