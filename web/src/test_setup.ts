// Unmounts what a DOM test rendered, after each test; waits for a view's state as long as a
// busy machine may need.
import { afterEach } from 'vitest';

if (typeof document !== 'undefined') {
  const { cleanup, configure } = await import('@testing-library/react');
  // A lazy chunk's first import is transformed on demand: at a load of 40 on 8 cores that
  // alone took over 5 s. The wait ends as soon as the view shows what a test looks for.
  configure({ asyncUtilTimeout: 15_000 });
  afterEach(cleanup);
}
