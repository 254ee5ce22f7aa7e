// Names for the records of the generated API types (api.gen.ts, written by `npm run gen:api`).
import type { components, paths } from '@/types/api.gen';

type Schemas = components['schemas'];

// The JSON body a route answers with 200, and the JSON body it takes.
export type Answer<P extends keyof paths, M extends 'get' | 'post' = 'get'> = paths[P][M] extends {
  responses: { 200: { content: { 'application/json': infer T } } };
}
  ? T
  : never;
export type RequestBody<P extends keyof paths> = paths[P]['post'] extends {
  requestBody: { content: { 'application/json': infer T } };
}
  ? T
  : never;

export type AppSettings = Schemas['AppConfig'];
export type PlexSettings = AppSettings['plex'];
export type RadarrSettings = AppSettings['radarr'];
export type SonarrSettings = AppSettings['sonarr'];
export type StorageSettings = AppSettings['storage'];
export type Quality = StorageSettings['quality'];
export type ConvertPreset = StorageSettings['convert_preset'];
export type FfmpegStatus = Schemas['FfmpegStatus'];

export type MovieRecord = Schemas['MovieRecord'];
export type TagRecord = Schemas['TagRecord'];
export type ShowRecord = Schemas['ShowRecord'];
export type SeasonRecord = Schemas['SeasonRecord'];
export type EpisodeRecord = Schemas['EpisodeRecord'];
export type ShowsOnDriveRecord = Schemas['ShowsOnDriveRecord'];
export type DiskRecord = Schemas['DiskRecord'];
export type ScanRecord = Schemas['ScanRecord'];
export type ScannedFile = Schemas['ScannedFile'];
export type QueueCheckResponse = Schemas['QueueCheckResponse'];
export type ItemConversion = Schemas['ItemConversion'];
export type QueueActivity = Schemas['QueueActivity'];
export type CopyInFlight = Schemas['CopyInFlight'];
export type CopyItem = Schemas['CopyItem'];
export type QueueRequest = Schemas['QueueStartRequest'];
export type AboutRecord = Schemas['AboutRecord'];
export type WatchedRecord = Schemas['WatchedRecord'];
export type ConnectionTestResult = Schemas['ConnectionResult'];
export type CertificateInfo = Schemas['CertificateInfo'];
export type PreflightResponse = Schemas['PreflightResponse'];
export type DeleteResponse = Schemas['DeleteResponse'];
export type QueueEvent = Schemas['QueueEvent'];

// The batch the backend owns (/api/queue/batch, /events, /history, /resume).
export type BatchRecord = Schemas['BatchRecord'];
export type BatchItemRecord = Schemas['BatchItem'];
export type BatchState = BatchRecord['state'];
export type ItemOutcome = BatchItemRecord['outcome'];
// The size an item is converted to on the way.
export type ConvertRung = NonNullable<BatchItemRecord['convert']>;
export type BatchHistory = Schemas['BatchHistory'];
export type BatchStarted = Schemas['BatchStarted'];
export type StopWhen = Schemas['QueueStopRequest']['when'];
export type StoppingEvent = Schemas['StoppingEvent'];
// An event of /api/queue/events: those of /api/queue/start and "stopping", each with its number.
export type BatchEvent = Schemas['BatchEvent'] & { seq: number };
