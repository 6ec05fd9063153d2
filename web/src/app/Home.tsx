import { ActiveNowPanel } from '../calls/ActiveNowPanel';
import { useCreateDialogs } from '../create/dialog_state';
import { HomeView } from './HomeView';

/** The home route, with the ways to start: a direct chat, or a space to create or join. */
export function Home() {
  const dialogs = useCreateDialogs();
  return (
    <div className="hv-home-column">
      <HomeView model={{ onStartDm: dialogs.startDm, onCreateOrJoinSpace: () => dialogs.createSpace() }} />
      <ActiveNowPanel />
    </div>
  );
}
