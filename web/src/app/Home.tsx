import { HomeView } from './HomeView';

/** The home route. The new-conversation and space dialogs are not part of the page yet, so
 * their buttons stay disabled. */
export function Home() {
  return <HomeView model={{}} />;
}
