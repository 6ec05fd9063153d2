import { QueryClient } from '@tanstack/react-query';

/** The page's cache of one-shot server reads. */
export function makeQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: { queries: { staleTime: 30_000, retry: 2, refetchOnWindowFocus: false } },
  });
}
