/** The per-account store of decrypted attachments, so encrypted media survives a reload
 * without a new download. Nothing lies there in the clear: each entry is sealed with AES-GCM
 * under the account's own key, a WebCrypto key that cannot be exported and that lives in the
 * same database, so deleting the database on sign-out takes the key with it. Storage failures
 * never reach the caller: reads give null, writes do nothing. */

export const MEDIA_STORE_LIMIT_BYTES = 104_857_600;
export const MEDIA_STORE_LIMIT_ENTRIES = 400;
const VERSION = 2;
const META = 'decrypted-media-meta';
const DATA = 'decrypted-media';
const KEYS = 'seal-key';
const KEY_ID = 'aes-gcm';
const CLOSE_WAIT_MS = 2_000;

interface Meta {
  key: string;
  mimeType: string;
  size: number;
  lastAccess: number;
}

interface Sealed {
  iv: Uint8Array<ArrayBuffer>;
  data: ArrayBuffer;
}

export function mediaDatabaseName(userId: string | null): string {
  return `hv-media-cache-${userId ?? 'anon'}`;
}

/** "enc:" + the file's address + ":" + its iv. */
export function mediaCacheKey(url: string, iv: string): string {
  return `enc:${url}:${iv}`;
}

let account: string | null = null;
let opening: Promise<IDBDatabase> | null = null;
let sealKey: Promise<CryptoKey> | null = null;

function done<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function finished(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = transaction.onabort = () => reject(transaction.error);
  });
}

function openDatabase(name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const store of [...db.objectStoreNames]) db.deleteObjectStore(store);
      db.createObjectStore(META, { keyPath: 'key' });
      db.createObjectStore(DATA);
      db.createObjectStore(KEYS);
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => {
        db.close();
        if (opening) forget();
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
}

function forget(): void {
  opening = null;
  sealKey = null;
}

/** Makes the store follow the active account: the old account's connection is closed. */
export function setMediaAccount(userId: string | null): void {
  if (userId === account) return;
  void closeDatabase();
  account = userId;
}

function database(): Promise<IDBDatabase> {
  if (!opening) {
    const pending = openDatabase(mediaDatabaseName(account));
    opening = pending;
    pending.catch(() => {
      if (opening === pending) forget();
    });
  }
  return opening;
}

/** The account's sealing key: read from the database, or made (not extractable) and kept. */
function key(db: IDBDatabase): Promise<CryptoKey> {
  if (!sealKey) {
    const pending = (async () => {
      const stored = await done(db.transaction(KEYS).objectStore(KEYS).get(KEY_ID));
      if (stored instanceof CryptoKey) return stored;
      const made = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      const transaction = db.transaction(KEYS, 'readwrite');
      // Two tabs may race to make a key: the one stored first wins, and both use it.
      const request = transaction.objectStore(KEYS).add(made, KEY_ID);
      request.onerror = (event) => event.preventDefault();
      await finished(transaction).catch(() => {});
      const kept = await done(db.transaction(KEYS).objectStore(KEYS).get(KEY_ID));
      if (!(kept instanceof CryptoKey)) throw new Error('no sealing key');
      return kept;
    })();
    sealKey = pending;
    pending.catch(() => {
      if (sealKey === pending) sealKey = null;
    });
  }
  return sealKey;
}

/** The additional data binds each sealed value to its cache key, so values cannot be swapped. */
const boundTo = (entryKey: string) => new TextEncoder().encode(entryKey);

export async function seal(cryptoKey: CryptoKey, entryKey: string, bytes: BufferSource): Promise<Sealed> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: boundTo(entryKey) }, cryptoKey, bytes);
  return { iv, data };
}

export async function unseal(cryptoKey: CryptoKey, entryKey: string, sealed: Sealed): Promise<ArrayBuffer> {
  return crypto.subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv, additionalData: boundTo(entryKey) }, cryptoKey, sealed.data);
}

/** The stored bytes and type of a key, or null; a hit becomes the most recently used. Metadata
 * without data is deleted; data without metadata is never read. */
export async function readDecryptedMedia(entryKey: string): Promise<{ data: ArrayBuffer; mimeType: string } | null> {
  try {
    const db = await database();
    const cryptoKey = await key(db);
    const transaction = db.transaction([META, DATA], 'readwrite');
    const metas = transaction.objectStore(META);
    const meta = (await done(metas.get(entryKey))) as Meta | undefined;
    if (!meta) return null;
    const sealed = (await done(transaction.objectStore(DATA).get(entryKey))) as Sealed | undefined;
    if (!sealed) {
      metas.delete(entryKey);
      await finished(transaction);
      return null;
    }
    metas.put({ ...meta, lastAccess: Date.now() });
    await finished(transaction);
    return { data: await unseal(cryptoKey, entryKey, sealed), mimeType: meta.mimeType };
  } catch {
    return null;
  }
}

/** Seals and stores the bytes (nothing above the size limit), then evicts the least recently
 * used entries beyond the limits, never the one just written. */
export async function storeDecryptedMedia(entryKey: string, bytes: Uint8Array<ArrayBuffer>, mimeType: string): Promise<void> {
  if (bytes.byteLength > MEDIA_STORE_LIMIT_BYTES) return;
  try {
    const db = await database();
    const sealed = await seal(await key(db), entryKey, bytes);
    const transaction = db.transaction([META, DATA], 'readwrite');
    transaction.objectStore(DATA).put(sealed, entryKey);
    transaction.objectStore(META).put({ key: entryKey, mimeType, size: bytes.byteLength, lastAccess: Date.now() } satisfies Meta);
    await finished(transaction);
    await evict(db, entryKey);
  } catch {
    // A cache that cannot write only costs a new download later.
  }
}

/** The keys to delete so that at most the limits remain, oldest read first, never `kept`. */
export function evictionVictims(metas: readonly Meta[], kept: string): string[] {
  let total = metas.reduce((sum, meta) => sum + meta.size, 0);
  let count = metas.length;
  const within = () => total <= MEDIA_STORE_LIMIT_BYTES && count <= MEDIA_STORE_LIMIT_ENTRIES;
  if (within()) return [];
  const victims: string[] = [];
  for (const meta of [...metas].sort((a, b) => a.lastAccess - b.lastAccess)) {
    if (within() || count <= 1) break;
    if (meta.key === kept) continue;
    victims.push(meta.key);
    total -= meta.size;
    count -= 1;
  }
  return victims;
}

async function evict(db: IDBDatabase, kept: string): Promise<void> {
  const metas = (await done(db.transaction(META).objectStore(META).getAll())) as Meta[];
  const victims = evictionVictims(metas, kept);
  if (victims.length === 0) return;
  const transaction = db.transaction([META, DATA], 'readwrite');
  for (const victim of victims) {
    transaction.objectStore(META).delete(victim);
    transaction.objectStore(DATA).delete(victim);
  }
  await finished(transaction);
}

/** Closes the open database, waiting at most two seconds. */
export async function closeDatabase(): Promise<void> {
  const pending = opening;
  forget();
  if (!pending) return;
  await Promise.race([pending.then((db) => db.close()).catch(() => {}), new Promise((resolve) => setTimeout(resolve, CLOSE_WAIT_MS))]);
}
