# Settings of the build: where the product's web pages, support mail and update server live.
set(ORV_PRODUCT_WEB_SITE_URL "http://www.orvanevelmo.%1/" CACHE STRING
    "Product web site; %1 is the country suffix (de, fr or com)")
set(ORV_MAKER_WEB_SITE_URL "http://www.tarnix.com/" CACHE STRING "Maker's web site, with a trailing slash")
set(ORV_UPDATE_SERVER_URL "http://update.tarnix.com/" CACHE STRING "Update server, with a trailing slash")
set(ORV_SUPPORT_EMAIL_ADDRESS "support@tarnix.com" CACHE STRING "Recipient of support mails")
