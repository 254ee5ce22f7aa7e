import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';

import { ConnectionsSettings } from '@/features/settings/components/connections-settings';
import { renderableForm } from '@/features/settings/testing/settings-form';
import { deferred, json, requests, route } from '@/testing/fetch-stub';

const card = (name: string) => within(screen.getByRole('region', { name }));

function renderConnections() {
  const user = userEvent.setup();
  const { Harness } = renderableForm(ConnectionsSettings);
  render(<Harness />);
  return user;
}

describe('connection tests', () => {
  it.each([
    {
      card: 'Plex Media Server',
      endpoint: 'POST /api/settings/check/plex',
      reply: json({ connected: true }),
      sent: { host: 'plex.lan', port: 32400, token: '', https: false, certificate_sha256: '' },
      status: 'Connected',
      error: null,
    },
    {
      card: 'Sonarr',
      endpoint: 'POST /api/settings/check/sonarr',
      reply: json({ connected: false, error: 'Wrong API key (401)' }),
      sent: { host: 'plex.lan', port: 8989, api_key: '', base_url: '', https: false, certificate_sha256: '' },
      status: 'Failed',
      error: 'Wrong API key (401)',
    },
    {
      card: 'Radarr',
      endpoint: 'POST /api/settings/check/radarr',
      reply: json({ connected: false, error: 'Connection refused' }),
      sent: { host: 'plex.lan', port: 7878, api_key: '', base_url: '', https: false, certificate_sha256: '' },
      status: 'Failed',
      error: 'Connection refused',
    },
    {
      card: 'Sonarr',
      endpoint: 'POST /api/settings/check/sonarr',
      reply: json({ detail: [{ loc: ['body', 'api_key'], msg: 'String should have at most 4096 characters' }] }, 422),
      sent: { host: 'plex.lan', port: 8989, api_key: '', base_url: '', https: false, certificate_sha256: '' },
      status: 'Failed',
      error: 'POST /settings/check/sonarr failed: 422 (api_key: String should have at most 4096 characters)',
    },
  ])(
    '$card sends the unsaved section and shows $status',
    async ({ card: name, endpoint, reply, sent, status, error }) => {
      route(endpoint, reply);
      const user = renderConnections();
      await user.type(card(name).getByLabelText('Host / IP'), 'plex.lan');
      expect(card(name).getByText('Not tested')).toBeInTheDocument();

      await user.click(card(name).getByRole('button', { name: '⚡ Test Connection' }));

      expect(await card(name).findByText(status)).toBeInTheDocument();
      expect(JSON.parse(requests.at(-1)!.body!)).toEqual(sent);
      const footer = card(name).getByRole('button', { name: '⚡ Test Connection' }).parentElement!;
      expect(footer).toHaveTextContent(error ? `⚡ Test Connection${error}` : /^⚡ Test Connection$/);
    },
  );

  it('shows "Testing…" while waiting, keeps the outcome through edits, and applies only the latest test', async () => {
    const first = deferred();
    const second = deferred();
    const replies = [first, second];
    route('POST /api/settings/check/radarr', () => replies.shift()!.promise);
    const user = renderConnections();
    const radarr = card('Radarr');
    const testButton = radarr.getByRole('button', { name: '⚡ Test Connection' });

    await user.click(testButton);
    expect(radarr.getByText('Testing…')).toBeInTheDocument();
    await user.click(testButton);
    second.resolve(json({ connected: false, error: 'Unauthorized' }));
    expect(await radarr.findByText('Unauthorized')).toBeInTheDocument();
    first.resolve(json({ connected: true }));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(radarr.getByText('Failed')).toBeInTheDocument();

    await user.type(radarr.getByLabelText('Port'), '9');
    expect(radarr.getByText('Failed')).toBeInTheDocument();
    expect(radarr.getByText('Unauthorized')).toBeInTheDocument();

    route('POST /api/settings/check/radarr', json({ connected: true }));
    await user.click(testButton);
    expect(await radarr.findByText('Connected')).toBeInTheDocument();
    expect(radarr.queryByText('Unauthorized')).toBeNull();
    expect(JSON.parse(requests.at(-1)!.body!).port).toBe('78789');
  });
});

describe('HTTPS', () => {
  it('sends the switch with the test and keeps a certificate the user trusts', async () => {
    const certificate = { sha256: 'ab'.repeat(32), subject: 'CN=localhost', not_after: '2027-01-05T13:00:00Z' };
    const replies = [
      json({ connected: false, error: 'The certificate of plex.lan:32400 is not trusted', certificate }),
      json({ connected: true }),
    ];
    route('POST /api/settings/check/plex', () => replies.shift()!);
    const user = renderConnections();
    const plex = card('Plex Media Server');
    const https = plex.getByRole('switch', { name: 'HTTPS' });
    expect(https).toHaveAttribute('aria-checked', 'false');
    await user.click(https);
    expect(https).toHaveAttribute('aria-checked', 'true');

    await user.click(plex.getByRole('button', { name: '⚡ Test Connection' }));
    const shown = within(await plex.findByRole('group', { name: 'Certificate' }));
    expect(shown.getByText('CN=localhost')).toBeInTheDocument();
    expect(shown.getByText('ab'.repeat(32))).toBeInTheDocument();
    expect(shown.getByText('2027-01-05T13:00:00Z')).toBeInTheDocument();
    expect(JSON.parse(requests.at(-1)!.body!)).toMatchObject({ https: true, certificate_sha256: '' });

    await user.click(shown.getByRole('button', { name: 'Trust this certificate' }));
    expect(await plex.findByText('Connected')).toBeInTheDocument();
    expect(JSON.parse(requests.at(-1)!.body!)).toMatchObject({ https: true, certificate_sha256: 'ab'.repeat(32) });
    expect(plex.queryByRole('group', { name: 'Certificate' })).toBeNull();

    // The trusted fingerprint is now part of the section: the next test sends it too.
    route('POST /api/settings/check/plex', json({ connected: true }));
    await user.click(plex.getByRole('button', { name: '⚡ Test Connection' }));
    await plex.findByText('Connected');
    expect(JSON.parse(requests.at(-1)!.body!)).toMatchObject({ certificate_sha256: 'ab'.repeat(32) });
  });
});

describe('secrets', () => {
  it('hide the token and keys until asked, and never show them as page text', async () => {
    const user = renderConnections();
    const fields = [
      ['Plex Media Server', 'Plex Token'],
      ['Sonarr', 'API Key'],
      ['Radarr', 'API Key'],
    ];
    for (const [name, label] of fields) {
      const input = card(name).getByLabelText(label);
      await user.type(input, `secret-of-${name}`);
      expect(input).toHaveAttribute('type', 'password');

      await user.click(card(name).getByRole('button', { name: `Show ${label}` }));
      expect(input).toHaveAttribute('type', 'text');
      expect(input).toHaveValue(`secret-of-${name}`);
      await user.click(card(name).getByRole('button', { name: `Hide ${label}` }));
      expect(input).toHaveAttribute('type', 'password');
    }
    await user.click(card('Radarr').getByRole('button', { name: 'Show API Key' }));
    expect(document.body.textContent).not.toMatch(/secret-of/);
  });
});
