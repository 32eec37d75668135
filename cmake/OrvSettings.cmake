# Settings of the build: where the product's web pages, support mail and update server live.
set(ORV_PRODUCT_WEB_SITE_URL "http://www.orvanevelmo.%1/" CACHE STRING
    "Product web site; %1 is the country suffix (de, fr or com)")
set(ORV_MAKER_WEB_SITE_URL "http://www.tarnix.com/" CACHE STRING "Maker's web site, with a trailing slash")
set(ORV_UPDATE_SERVER_URL "http://update.tarnix.com/" CACHE STRING "Update server, with a trailing slash")
set(ORV_SUPPORT_EMAIL_ADDRESS "support@tarnix.com" CACHE STRING "Recipient of support mails")

# The publisher of update installers: its Ed25519 public key, as 64 hexadecimal digits. An
# installer is started only when its signature verifies against this key. The default key's
# private half is not kept anywhere, so a release build sets its own (orv-codesign keygen).
set(ORV_UPDATE_PUBLISHER_KEY "71f4f62f9480282c57d17f87e0abf2398f0d7f87caabbd62f14516ca495db4ec"
    CACHE STRING "Ed25519 public key (64 hexadecimal digits) that update installers must be signed with")
string(LENGTH "${ORV_UPDATE_PUBLISHER_KEY}" orv_key_length)
if(NOT orv_key_length EQUAL 64 OR NOT ORV_UPDATE_PUBLISHER_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "ORV_UPDATE_PUBLISHER_KEY must be 64 hexadecimal digits")
endif()
