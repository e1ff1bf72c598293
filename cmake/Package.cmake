# `make deb`: the installed files as a Debian package, made by CPack. The
# package's dependencies are read from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME escadrille)
set(CPACK_PACKAGE_VENDOR "The Escadrille developers")
set(CPACK_PACKAGE_CONTACT "The Escadrille developers <escadrille@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "horizontally scrolling space shooter for up to four players on one keyboard")
# CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Escadrille is a faithful re-creation of a DOS-era VGA space shooter:
320x200 pixels, 256 colours, the same rules pixel for pixel and frame for
frame, in a window that scales crisply.
.
One to four players share one keyboard and play at the same time. Each
flies one of four ship types at the left of a scrolling starfield; enemies
of eight kinds enter at the right, bounce, shoot and collide; destroyed
enemies sometimes leave bonuses. When every craft is gone, the scores join
a table of the ten best.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them: rwxr-xr-x, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
