# A Debian package of both programs: `cpack -G DEB` in a Release build (scripts/package does it all).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelith)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mirelith developers")
set(CPACK_PACKAGE_CONTACT "The Mirelith developers <developers@mirelith.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide a short text message in a 24-bit BMP image")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "mirelith_${PROJECT_VERSION}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 plugin comes with its GUI library; the Wayland one no library links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The synopsis line comes from the summary; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mirelith writes a text of up to 993 characters into the lowest bit of each
colour channel of a 24-bit BMP image, column by column, and reads it back
from the image it wrote. Before hiding, the text can pass through a keyword
substitution cipher over the letters A to Z; the same key turns it back.
For a real secret, mirelith-cli seals the text under a passphrase instead
(Argon2id and XChaCha20-Poly1305), so that only the passphrase opens it and
a changed message is refused.
.
The package holds the window, mirelith, and the command-line tool,
mirelith-cli, which does the same jobs from a shell and writes the same
files. Both read every common kind of BMP file and replace the cipher image
atomically, so a failed save loses nothing. Neither keeps settings or a
history of the files used.")

include(CPack)
