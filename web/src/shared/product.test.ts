import { expect, test } from 'vitest';
import * as product from './product';

test('the shared product values match what the desktop program uses', () => {
  expect(product).toMatchObject({
    PRODUCT_NAME: 'Tormelbrook PDF',
    APP_VERSION: '0.3.9',
    APP_IDENTIFIER: 'de.tormelbrook.pdf',
    MAKER_WEB_ADDRESS: 'https://www.tormelbrook.example/',
    CONTACT_MAIL_LINK: 'mailto:kontakt@tormelbrook.example',
    DESKTOP_SCHEME: 'tormelbrook',
    DESKTOP_HOST: 'tormelbrook.localhost',
  });
  expect(product.APP_IDENTIFIER).toHaveLength(18);
});
