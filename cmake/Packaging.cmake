# The Debian package, made by CPack from the install rules (scripts/package.sh).
# Name, version and homepage come from project(); the dependencies from the
# shared libraries the programs link (dpkg-shlibdeps). A line of the long
# description must not start with a dot (Debian reads it as a control line).

set(TABULIFT_MAINTAINER "Tabulift developers <tabulift@users.noreply.github.com>"
  CACHE STRING "Maintainer named by the package and its changelog")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabulift)
set(CPACK_PACKAGE_VENDOR "Tabulift developers")
set(CPACK_PACKAGE_CONTACT "${TABULIFT_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move spreadsheet and CSV tables into MySQL or MariaDB")
set(CPACK_PACKAGE_DESCRIPTION
  "Tabulift moves tables from spreadsheet workbooks (Excel .xls and .xlsx,
OpenDocument .ods) and delimited text files (.csv, .tsv, .txt, also
gzip-compressed or zipped) into a MySQL or MariaDB server, or into an
SQL dump file for hosts that allow no remote access. Column types are
taken from every row, text files are read in the encoding chosen from
the whole file, and every value arrives as it is in the source, or the
user is told which table was skipped or cut short and why.

This package holds the wizard (tabulift), a window that walks through
the conversion in five steps, and the command line (tabulift-cli) for
scripts.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: Qt's window system plugins (the wizard opens no
# window without them; libqt6gui6 only recommends them), the metric-compatible
# Arial and Tahoma the wizard's captions are laid out in, and the client that
# loads a dump.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client | default-mysql-client")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Installed as Debian wants it: binaries stripped, folders 0755 whatever the
# umask of the build.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_THREADS 0)
set(CPACK_SOURCE_GENERATOR "")

# `cpack` installs what is built without building the tests and benchmarks
# first: scripts/package.sh builds the programs and data it packs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
