import { useState } from 'react';
import { Navigate, useLocation } from 'react-router';

import { storePendingLink } from './pending_link';

/** `/to#…`: keeps the link for after sign-in and goes on to "/". */
export function PermalinkEntry() {
  const { hash } = useLocation();
  useState(() => storePendingLink(hash));
  return <Navigate to="/" replace />;
}
