import { describe, expect, it } from 'vitest';

import { geoUriOf, locationContent } from './location_input';

describe('geoUriOf', () => {
  it.each([
    ['52.520008', '13.404954', 'geo:52.520008,13.404954'],
    [' -33.8600 ', '151.2100', 'geo:-33.86,151.21'],
    ['90', '-180', 'geo:90,-180'],
    ['91', '0', null],
    ['0', '180.5', null],
    ['', '10', null],
    ['1e3', '10', null],
    ['north', '10', null],
  ])('%s, %s gives %s', (latitude, longitude, expected) => {
    expect(geoUriOf(latitude, longitude)).toBe(expected);
  });
});

describe('locationContent', () => {
  it('uses the geo URI as the body without a description', () => {
    expect(locationContent('geo:1,2', null, 5)).toEqual({
      msgtype: 'm.location',
      body: 'geo:1,2',
      geo_uri: 'geo:1,2',
      'org.matrix.msc3488.location': { uri: 'geo:1,2' },
      'org.matrix.msc3488.asset': { type: 'm.self' },
      'org.matrix.msc3488.ts': 5,
    });
    expect(locationContent('geo:1,2', 'Home', 5)).toMatchObject({ body: 'Home', 'org.matrix.msc3488.location': { uri: 'geo:1,2', description: 'Home' } });
  });
});
