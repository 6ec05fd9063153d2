/** Whether the founders field shows, and with which room version. */
import { useCapabilities } from '../hooks/core_queries';
import { foundersRoomVersion, type Capabilities } from './founders';

export function useFoundersVersion(): string | null {
  const capabilities = useCapabilities();
  return capabilities.isSuccess ? foundersRoomVersion(capabilities.data as Capabilities) : null;
}
