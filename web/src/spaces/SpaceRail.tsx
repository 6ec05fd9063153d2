/** The bar of sidebar views and spaces beside the room list. */
export function SpaceRail() {
  return <div className="hv-space-rail" />;
}
