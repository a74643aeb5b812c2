import packageJson from '../../../package.json';

/** Values the page shares with the desktop program; the program's header holds the same ones. */
export const PRODUCT_NAME = 'Tormelbrook PDF';
export const APP_VERSION: string = packageJson.version;
export const APP_IDENTIFIER = 'de.tormelbrook.pdf';
export const MAKER_WEB_ADDRESS = 'https://www.tormelbrook.example/';
export const CONTACT_MAIL_LINK = 'mailto:kontakt@tormelbrook.example';
export const DESKTOP_SCHEME = 'tormelbrook';
export const DESKTOP_HOST = 'tormelbrook.localhost';
