// Names for the records of the generated API types (api.gen.ts, written by `npm run gen:api`).
import type { components, paths } from '@/types/api.gen';

type Schemas = components['schemas'];

// The backend writes every member of a record that lists no required members (absent values as
// null), but the description then marks them all optional; such a record is read here as written.
// Records that list theirs (the connection result, the queue's events) stay as described.
type Written<T> = T extends object
  ? Partial<T> extends T
    ? { [K in keyof T]-?: Written<T[K]> }
    : { [K in keyof T]: Written<T[K]> }
  : T;
// Fails to compile once the description lists the members, and `Written` goes with it.
type Holds<T extends true> = T;
export type DescriptionStillLoose = Holds<
  Partial<Schemas['MovieRecord']> extends Schemas['MovieRecord'] ? true : false
>;

// The JSON body a route answers with 200, and the JSON body it takes.
export type Answer<P extends keyof paths, M extends 'get' | 'post' = 'get'> = paths[P][M] extends {
  responses: { 200: { content: { 'application/json': infer T } } };
}
  ? Written<T>
  : never;
export type RequestBody<P extends keyof paths> = paths[P]['post'] extends {
  requestBody: { content: { 'application/json': infer T } };
}
  ? T
  : never;

export type AppSettings = Written<Schemas['AppConfig']>;
export type PlexSettings = AppSettings['plex'];
export type RadarrSettings = AppSettings['radarr'];
export type SonarrSettings = AppSettings['sonarr'];
export type StorageSettings = AppSettings['storage'];

export type MovieRecord = Written<Schemas['MovieRecord']>;
export type TagRecord = Written<Schemas['TagRecord']>;
export type ShowRecord = Written<Schemas['ShowRecord']>;
export type SeasonRecord = Written<Schemas['SeasonRecord']>;
export type EpisodeRecord = Written<Schemas['EpisodeRecord']>;
export type DiskRecord = Written<Schemas['DiskRecord']>;
export type ScanRecord = Written<Schemas['ScanRecord']>;
export type ScannedFile = Written<Schemas['ScannedFile']>;
export type QueueCheckResponse = Written<Schemas['QueueCheckResponse']>;
export type QueueActivity = Written<Schemas['QueueActivity']>;
export type CopyInFlight = Written<Schemas['CopyInFlight']>;
export type CopyItem = Schemas['CopyItem'];
export type QueueRequest = Schemas['QueueStartRequest'];
export type AboutRecord = Schemas['AboutRecord'];
export type WatchedRecord = Schemas['WatchedRecord'];
export type ConnectionTestResult = Schemas['ConnectionResult'];
export type PreflightResponse = Schemas['PreflightResponse'];
export type DeleteResponse = Schemas['DeleteResponse'];
export type QueueEvent = Schemas['QueueEvent'];
