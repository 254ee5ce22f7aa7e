// Requests to the backend's JSON API, which shares the page's origin. A network failure
// reaches the caller as fetch's own error.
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

// An aborted request rejects with fetch's AbortError.
export async function apiGet<T>(path: string, signal?: AbortSignal): Promise<T> {
  const response = await fetch(API_BASE + path, signal && { signal });
  if (!response.ok) throw await apiFailure(`GET ${path}`, response);
  return (await response.json()) as T;
}

export async function apiPost<T>(path: string, body: unknown): Promise<T> {
  const response = await fetch(API_BASE + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw await apiFailure(`POST ${path}`, response);
  return (await response.json()) as T;
}
