// Joins the class names that apply; conditions read as `flag && 'class'`.
export function cn(...classes: (string | false | null | undefined)[]): string {
  return classes.filter(Boolean).join(' ');
}
