import { useParams } from 'react-router';

/** A room or space address whose view is not part of the page yet: it shows the id only. */
export function PlaceholderRoute({ param }: { param: 'roomId' | 'spaceId' }) {
  const id = useParams()[param] ?? '';
  return (
    <section className="hv-home">
      <p className="hv-home-user">{id}</p>
    </section>
  );
}
