import { Button } from '@/components/ui/button';
import { describeFailure } from '@/lib/api-client';

interface CatalogueErrorProps {
  failure: unknown;
  server: 'Radarr' | 'Sonarr';
  onRetry: () => void;
}

// A catalogue that could not be loaded: the request that failed, the backend's reason under it,
// and a way to ask again once the server is back.
export function CatalogueError({ failure, server, onRetry }: CatalogueErrorProps) {
  const { message, detail } = describeFailure(failure);
  return (
    <div className="space-y-3 p-6">
      <p className="text-danger-text">
        Error: {message}. Check {server} settings.
      </p>
      {detail && <p className="font-mono text-caption break-all text-danger-text">{detail}</p>}
      <Button variant="outline" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}
