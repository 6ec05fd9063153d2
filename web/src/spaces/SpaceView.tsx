/** The overview of a space. */
export function SpaceView() {
  return <section className="hv-room-pane" />;
}
