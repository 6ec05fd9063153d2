/** Whether the founders field shows, and with which room version. */
import { useCapabilities } from '../hooks/core_queries';
import { foundersRoomVersion, type Capabilities } from './founders';

/** Whether the server's room versions are known (or could not be read). Until then the creation
 * forms wait: the founders field coming in late would push the form about under the typing. */
export function useFoundersKnown(): boolean {
  return !useCapabilities().isPending;
}

export function useFoundersVersion(): string | null {
  const capabilities = useCapabilities();
  return capabilities.isSuccess ? foundersRoomVersion(capabilities.data as Capabilities) : null;
}
