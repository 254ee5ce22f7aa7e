// Parts of some answers are described loosely (an object or a list of any values); what the
// frontend reads of them is kept member by member, so that it holds what its type says.

type Check<T> = (value: unknown) => value is T;

export const isFlag: Check<boolean> = (value) => typeof value === 'boolean';
export const isCount: Check<number> = (value) => typeof value === 'number';
export const isTexts: Check<string[]> = (value) =>
  Array.isArray(value) && value.every((text) => typeof text === 'string');
export const isDeleteFailure = (value: unknown): value is { path: string; message: string } =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as { path?: unknown }).path === 'string' &&
  typeof (value as { message?: unknown }).message === 'string';

// The members of an object answer whose values pass `check`; none when it is no object.
export function membersOf<T>(value: unknown, check: Check<T>): Record<string, T> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, T] => check(entry[1])));
}
