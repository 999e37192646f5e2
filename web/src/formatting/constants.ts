// Names and addresses of the program that several screens show.

export const PRODUCT_NAME = 'OrvandiMax';
export const TAGLINE = 'صدور فاکتور فروش';
export const APP_VERSION: string = __APP_VERSION__;
export const DEFAULT_CURRENCY_LABEL = 'تومان';

// The maker's web pages, opened with the system's browser.
export const MAKER_SITE = 'https://orvandimax.com';
export const DOCS_BASE_URL = `${MAKER_SITE}/docs`;
export const DOCS_CATEGORY_URL = `${DOCS_BASE_URL}/category/orvandimax/`;
export const DOWNLOAD_URL = `${MAKER_SITE}/download/`;
export const SUPPORT_TICKET_URL = `${MAKER_SITE}/support/ticket/`;
