/** Each settings page as its own lazy chunk: the dialog loads only the page it shows. */
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

import type { SettingsPageId } from './settings_pages';

type PageComponent = LazyExoticComponent<ComponentType>;

export const SETTINGS_PAGE_VIEWS: Record<SettingsPageId, PageComponent> = {
  account: lazy(() => import('./pages/AccountPage').then((m) => ({ default: m.AccountPage }))),
  privacy: lazy(() => import('./pages/PrivacyPage').then((m) => ({ default: m.PrivacyPage }))),
  'emojis-stickers': lazy(() => import('./pages/EmojisStickersPage').then((m) => ({ default: m.EmojisStickersPage }))),
  notifications: lazy(() => import('./pages/NotificationsPage').then((m) => ({ default: m.NotificationsPage }))),
  appearance: lazy(() => import('./pages/AppearancePage').then((m) => ({ default: m.AppearancePage }))),
  accessibility: lazy(() => import('./pages/AccessibilityPage').then((m) => ({ default: m.AccessibilityPage }))),
  keybinds: lazy(() => import('./pages/KeybindsPage').then((m) => ({ default: m.KeybindsPage }))),
  language: lazy(() => import('./pages/LanguagePage').then((m) => ({ default: m.LanguagePage }))),
  sessions: lazy(() => import('./pages/SessionsPage').then((m) => ({ default: m.SessionsPage }))),
  encryption: lazy(() => import('./pages/EncryptionPage').then((m) => ({ default: m.EncryptionPage }))),
  developer: lazy(() => import('./pages/DeveloperPage').then((m) => ({ default: m.DeveloperPage }))),
  about: lazy(() => import('./pages/AboutPage').then((m) => ({ default: m.AboutPage }))),
};
