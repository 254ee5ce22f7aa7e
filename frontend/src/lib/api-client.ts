// Requests to the backend's JSON API, which shares the page's origin, typed by the routes of its
// description (api.gen.ts). A network failure reaches the caller as fetch's own error.
import type { Answer, RequestBody } from '@/types/api';
import type { paths } from '@/types/api.gen';

export const API_BASE = '/api';

// An error answer: the request and its status as the message, and the backend's own reason.
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
    // The answer's `detail` as one line, or null when it carried none.
    readonly detail: string | null,
  ) {
    super(message);
    this.name = 'ApiError';
  }
}

interface FieldFault {
  loc?: unknown[];
  msg?: unknown;
}

// A text as it stands; a list of field faults (a refused body) as "field: reason" pairs.
export function detailText(detail: unknown): string | null {
  if (typeof detail === 'string') return detail || null;
  if (!Array.isArray(detail)) return null;
  const faults = (detail as FieldFault[])
    .filter((fault) => fault && typeof fault.msg === 'string')
    .map(({ loc, msg }) => {
      const field = Array.isArray(loc) ? loc.filter((part) => part !== 'body').join('.') : '';
      return field ? `${field}: ${msg as string}` : (msg as string);
    });
  return faults.length > 0 ? faults.join('; ') : null;
}

// The error a failed answer to `request` ("GET /movies", for instance) is told by.
export async function apiFailure(request: string, response: Response): Promise<ApiError> {
  let detail: string | null = null;
  try {
    detail = detailText(((await response.json()) as { detail?: unknown } | null)?.detail);
  } catch {
    // Not JSON (a proxy's page, a cut answer): the status alone says it.
  }
  return new ApiError(`${request} failed: ${response.status}`, response.status, detail);
}

// What a view shows of a failure: the line it always showed, and the backend's reason under it.
export function describeFailure(failure: unknown): { message: string; detail: string | null } {
  if (failure instanceof ApiError) return { message: failure.message, detail: failure.detail };
  return { message: failure instanceof Error ? failure.message : String(failure), detail: null };
}

// The same on one line, the reason in brackets: "POST /queue/start failed: 409 (A batch is running)".
export function failureText(failure: unknown): string {
  const { message, detail } = describeFailure(failure);
  return detail ? `${message} (${detail})` : message;
}

type Method = 'get' | 'post';
// The routes that answer `method`.
type Route<M extends Method> = { [P in keyof paths]: paths[P][M] extends undefined ? never : P }[keyof paths];
// A route's path and query parameters, as its description names them.
type RouteParameters<P extends keyof paths, M extends Method> = paths[P][M] extends { parameters: infer Given }
  ? Pick<Given, 'path' & keyof Given> & Pick<Given, 'query' & keyof Given>
  : never;
type Options<P extends keyof paths> = RouteParameters<P, 'get'> & { signal?: AbortSignal };
// Optional where the route needs no parameter.
type OptionsArgument<P extends keyof paths> =
  Record<string, never> extends RouteParameters<P, 'get'> ? [options?: Options<P>] : [options: Options<P>];

type Values = Record<string, string | number | boolean | undefined>;

// "/api/shows/{series_id}/episodes" with { series_id: 12 } gives "/api/shows/12/episodes". Query
// values travel as one encoded component each, since folder paths hold "\", ":", "&" and spaces.
function target(route: string, { path, query }: { path?: Values; query?: Values }): string {
  const filled = route.replace(/\{(\w+)\}/g, (_, name: string) => encodeURIComponent(String(path?.[name])));
  const pairs = Object.entries(query ?? {}).filter(([, value]) => value !== undefined);
  if (pairs.length === 0) return filled;
  return `${filled}?${pairs.map(([key, value]) => `${key}=${encodeURIComponent(String(value))}`).join('&')}`;
}

// An aborted request rejects with fetch's AbortError.
export async function apiGet<P extends Route<'get'>>(route: P, ...[options]: OptionsArgument<P>): Promise<Answer<P>> {
  const { signal, ...parameters } = (options ?? {}) as Options<P>;
  const url = target(route, parameters as { path?: Values; query?: Values });
  const response = await fetch(url, signal && { signal });
  if (!response.ok) throw await apiFailure(`GET ${url.slice(API_BASE.length)}`, response);
  return (await response.json()) as Answer<P>;
}

export async function apiPost<P extends Route<'post'>>(route: P, body: RequestBody<P>): Promise<Answer<P, 'post'>> {
  const response = await fetch(route, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw await apiFailure(`POST ${route.slice(API_BASE.length)}`, response);
  return (await response.json()) as Answer<P, 'post'>;
}

// A POST that carries no body (and so no content type).
export async function apiPostEmpty<P extends Route<'post'>>(route: P): Promise<Answer<P, 'post'>> {
  const response = await fetch(route, { method: 'POST' });
  if (!response.ok) throw await apiFailure(`POST ${route.slice(API_BASE.length)}`, response);
  return (await response.json()) as Answer<P, 'post'>;
}
