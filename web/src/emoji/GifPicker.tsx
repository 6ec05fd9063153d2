/** GIFs from the search service, after the person agreed to searching it: trending and
 * favourites without a query, results with one; two columns balanced by aspect ratio. */
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { IconStar, IconStarFilled } from '../kit/icons';
import { Spinner } from '../kit/Spinner';
import { FAVOURITES_LIMIT } from './gif_favourites';
import { configuredGifService, fetchGifs, gifAspect, gifSource, twoColumns, type Gif, type GifService } from './gif_service';
import { PickerSearch } from './PickerSearch';
import { useGifFavourites } from './use_gif_favourites';

export const GIF_CONSENT_KEY = 'hv_gif_search_consent';
export const GIF_SEARCH_DELAY_MS = 400;

export interface GifPickerProps {
  onPick(url: string): void;
  service?: GifService | null;
}

function hasConsent(): boolean {
  try {
    return localStorage.getItem(GIF_CONSENT_KEY) === '1';
  } catch {
    return false;
  }
}

interface Tile {
  url: string;
  title: string;
  aspect: number;
}

export function GifPicker({ onPick, service = configuredGifService() }: GifPickerProps) {
  const { t } = useTranslation();
  const [consent, setConsent] = useState(hasConsent);
  if (!service) {
    return (
      <div className="hv-gif hv-gif-gate" data-testid="gif-picker">
        <p className="hv-ep-state">{t('composer.gifNotConfigured')}</p>
      </div>
    );
  }
  if (!consent) {
    return (
      <div className="hv-gif hv-gif-gate" data-testid="gif-picker">
        <h4 className="hv-gif-gate-title">{t('composer.gifConsentTitle')}</h4>
        <p className="hv-gif-gate-body">{t('composer.gifConsentBody')}</p>
        <Button
          onClick={() => {
            try {
              localStorage.setItem(GIF_CONSENT_KEY, '1');
            } catch {
              // Without storage the consent holds for this opening only.
            }
            setConsent(true);
          }}
        >
          {t('composer.gifConsentEnable')}
        </Button>
      </div>
    );
  }
  return <GifSearch service={service} onPick={onPick} />;
}

function GifSearch({ service, onPick }: { service: GifService; onPick(url: string): void }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const [view, setView] = useState<'trending' | 'favourites'>('trending');
  const [trending, setTrending] = useState<Gif[] | null>(null);
  const [results, setResults] = useState<{ query: string; gifs: Gif[] } | null>(null);
  const [ratios, setRatios] = useState<Record<string, number>>({});
  const { favourites, toggle } = useGifFavourites();
  const wanted = query.trim();

  useEffect(() => {
    const abort = new AbortController();
    fetchGifs(service, null, abort.signal).then(setTrending, () => setTrending((known) => known ?? []));
    return () => abort.abort();
  }, [service]);

  useEffect(() => {
    if (!wanted) return;
    const abort = new AbortController();
    const timer = setTimeout(() => {
      // A network error leaves the list as it was.
      fetchGifs(service, wanted, abort.signal).then((gifs) => setResults({ query: wanted, gifs }), () => undefined);
    }, GIF_SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [service, wanted]);

  const tiles = useMemo<Tile[] | null>(() => {
    const fromGifs = (gifs: Gif[]) =>
      gifs.flatMap((gif) => {
        const url = gifSource(gif);
        return url ? [{ url, title: gif.title, aspect: gifAspect(gif) }] : [];
      });
    if (wanted) return results ? fromGifs(results.gifs) : null;
    if (view === 'favourites') return favourites.map((url) => ({ url, title: '', aspect: ratios[url] ?? 1 }));
    return trending ? fromGifs(trending) : null;
  }, [wanted, results, view, favourites, ratios, trending]);

  const empty = wanted ? t('composer.noResults') : view === 'favourites' ? t('composer.noFavourites') : t('composer.searchGifsHint');
  const full = favourites.length >= FAVOURITES_LIMIT;

  return (
    <div className="hv-gif" data-testid="gif-picker">
      <PickerSearch value={query} label={t('composer.searchGifs')} onChange={setQuery} />
      {!wanted && (
        <div className="hv-gif-views" role="tablist">
          {(['trending', 'favourites'] as const).map((name) => (
            <button key={name} type="button" role="tab" aria-selected={view === name} className={classNames('hv-gif-view', view === name && 'hv-gif-view-active')} onClick={() => setView(name)}>
              {t(name === 'trending' ? 'composer.trending' : 'composer.favourites')}
            </button>
          ))}
        </div>
      )}
      <div className="hv-gif-scroll">
        {tiles === null ? (
          <div className="hv-ep-state">
            <Spinner />
          </div>
        ) : tiles.length === 0 ? (
          <p className="hv-ep-state">{empty}</p>
        ) : (
          <div className="hv-gif-columns">
            {twoColumns(tiles, (tile) => tile.aspect).map((column, index) => (
              <div key={index} className="hv-gif-column">
                {column.map((tile) => {
                  const favourite = favourites.includes(tile.url);
                  return (
                    <div key={tile.url} className="hv-gif-tile" style={{ aspectRatio: String(tile.aspect) }}>
                      <button type="button" className="hv-gif-pick" aria-label={tile.title || 'GIF'} onClick={() => onPick(tile.url)}>
                        <img
                          src={tile.url}
                          alt={tile.title}
                          loading="lazy"
                          onLoad={(event) => {
                            const { naturalWidth: w, naturalHeight: h } = event.currentTarget;
                            if (view === 'favourites' && w > 0 && h > 0 && ratios[tile.url] === undefined) setRatios((known) => ({ ...known, [tile.url]: w / h }));
                          }}
                        />
                      </button>
                      <button
                        type="button"
                        className={classNames('hv-gif-star', favourite && 'hv-gif-star-on')}
                        disabled={!favourite && full}
                        aria-label={t(favourite ? 'composer.removeFavourite' : full ? 'composer.favouritesFull' : 'composer.addFavourite')}
                        title={t(favourite ? 'composer.removeFavourite' : full ? 'composer.favouritesFull' : 'composer.addFavourite')}
                        onClick={() => toggle(tile.url)}
                      >
                        {favourite ? <IconStarFilled size={16} aria-hidden="true" /> : <IconStar size={16} aria-hidden="true" />}
                      </button>
                    </div>
                  );
                })}
              </div>
            ))}
          </div>
        )}
      </div>
      <footer className="hv-gif-credit">Powered by GIPHY</footer>
    </div>
  );
}
