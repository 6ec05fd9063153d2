import './watch_together.css';

export { WatchPlayerLayer } from './WatchPlayerLayer';
export { WATCH_TILE_KEY, WatchTile } from './WatchTile';
export { WatchTogetherKeeper } from './WatchTogetherKeeper';
export { isOpened, useWatchTogether, watchTogether } from './watch_together_store';
