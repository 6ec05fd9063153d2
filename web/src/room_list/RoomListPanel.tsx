import './room_list.css';

import { RoomListView } from './RoomListView';
import { useRoomListModel } from './use_room_list_model';

/** The room list of the current sidebar view. */
export function RoomListPanel() {
  return <RoomListView model={useRoomListModel()} />;
}
