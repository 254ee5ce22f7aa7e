// The network boundary under test: fetch answers from a table of routes, records every request,
// and fails the test on a request that no route answers.
import { afterEach, beforeEach, vi } from 'vitest';

export interface RecordedRequest {
  method: string;
  path: string;
  headers: Headers;
  body: string | null;
  signal: AbortSignal | null;
}

type Reply = Response | Promise<Response> | (() => Response | Promise<Response>);

const routes = new Map<string, Reply>();
const unanswered: string[] = [];
export const requests: RecordedRequest[] = [];

// Answers "METHOD /path?query" (the full path, /api included) with a response or a function.
export function route(methodAndPath: string, reply: Reply) {
  routes.set(methodAndPath, reply);
}

export const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

// A promise that stays unanswered until the test settles it.
export function deferred() {
  let resolve!: (response: Response) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<Response>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function stubFetch(input: RequestInfo | URL, init: RequestInit = {}) {
  const url = new URL(String(input), window.location.href);
  const method = (init.method ?? 'GET').toUpperCase();
  const path = url.pathname + url.search;
  requests.push({
    method,
    path,
    headers: new Headers(init.headers),
    body: typeof init.body === 'string' ? init.body : null,
    signal: init.signal ?? null,
  });
  const reply = routes.get(`${method} ${path}`);
  if (reply === undefined) {
    unanswered.push(`${method} ${path}`);
    throw new TypeError(`No stub answers ${method} ${path}`);
  }
  const response = await (typeof reply === 'function' ? reply() : reply);
  return response.clone();
}

beforeEach(() => {
  vi.stubGlobal('fetch', vi.fn(stubFetch));
});

afterEach(() => {
  routes.clear();
  requests.length = 0;
  const missed = unanswered.splice(0);
  if (missed.length > 0) throw new Error(`Requests without a stub: ${missed.join(', ')}`);
});
