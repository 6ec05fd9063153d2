import type { TFunction } from 'i18next';

/** Times, durations and sizes as the interface writes them, in the current language. */

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const pad2 = (value: number) => String(value).padStart(2, '0');

/** Hours and minutes, two digits each. */
export function clockTime(time: Date | number): string {
  const date = new Date(time);
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

function startOfDay(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** "Today", "Yesterday", else the weekday, the month and the day number (long, or abbreviated
 * for lists). */
export function dayLabel(time: Date | number, t: TFunction, language: string, now: Date | number = Date.now(), short = false): string {
  const date = new Date(time);
  const days = Math.round((startOfDay(new Date(now)) - startOfDay(date)) / DAY);
  if (days === 0) return t('timeline.dateToday');
  if (days === 1) return t('timeline.dateYesterday');
  const style = short ? 'short' : 'long';
  return new Intl.DateTimeFormat(language, { weekday: style, month: style, day: 'numeric' }).format(date);
}

/** How long ago, in whole units: just now, minutes, hours, days; after a week the short day
 * label. Empty for a time that is not a finite number. */
export function relativeTime(time: number, t: TFunction, language: string, now: number = Date.now()): string {
  if (!Number.isFinite(time)) return '';
  const elapsed = now - time;
  if (elapsed < MINUTE) return t('time.justNow');
  if (elapsed < HOUR) return t('time.minutesAgo', { count: Math.floor(elapsed / MINUTE) });
  if (elapsed < DAY) return t('time.hoursAgo', { count: Math.floor(elapsed / HOUR) });
  if (elapsed < 7 * DAY) return t('time.daysAgo', { count: Math.floor(elapsed / DAY) });
  return dayLabel(time, t, language, now, true);
}

/** Whole seconds (negative as 0): "1h 2m" from an hour on, else minutes and two-digit seconds. */
export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  if (hours > 0) return `${hours}h ${minutes}m`;
  return `${minutes}:${pad2(whole % 60)}`;
}

/** Bytes as "B", then "KB" and "MB" with one decimal, 1,024 a step. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
