// The harness's stand-in servers: the backend reaches all three with the stored settings, and the
// control endpoints see what it asked and inject faults.
import assert from 'node:assert/strict';

import { journey } from '../lib/harness.js';

journey(
  'the backend reads the catalogues from the fake servers, and a fault shows through',
  async ({ backend, servers }) => {
    const movies = await (await fetch(`${backend.url}/api/movies`)).json();
    assert.ok(movies.length > 0, 'the recorded Radarr catalogue');
    const shows = await (await fetch(`${backend.url}/api/shows`)).json();
    assert.ok(shows.length > 0, 'the recorded Sonarr catalogue');
    const asked = await servers.radarr.requests();
    assert.ok(asked.some((request) => request.target.startsWith('/api/v3/movie')));

    await servers.sonarr.setFault({ path: '*', status: 500, body: 'boom' });
    const refreshed = await fetch(`${backend.url}/api/shows?refresh=true`);
    assert.equal(refreshed.status, 502);
    await servers.sonarr.clearFaults();
  },
  { fakeServers: true },
);
