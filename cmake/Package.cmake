# The Debian package: `cpack -G DEB` in the build folder makes
# talvo-to-pc_<version>_<arch>.deb from what cmake/Install.cmake installs.
# Dependencies on the Qt 6 runtime libraries come from dpkg-shlibdeps.

set(CPACK_PACKAGE_NAME talvo-to-pc)
set(CPACK_PACKAGE_VENDOR "Talvo_to_pc developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluation program for the Talvo CO2 monitor board")
set(CPACK_PACKAGE_DESCRIPTION
    "Talvo_to_pc shows the live readouts and the CO2 waveform that the Talvo OEM
CO2 gas-monitor board sends over an RS-232 serial line (9600 baud, 8-N-1),
and sends the board its commands: zero and 5 % calibration, sample flow,
waveform rate, N2O and O2 compensation.

The package also holds talvo_board_sim, which simulates the board on a
pseudo-terminal or a serial device.")
set(CPACK_PACKAGE_CONTACT "${TALVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY talvo-to-pc)
set(CPACK_STRIP_FILES ON)
# GPL-3.0-or-later (QCustomPlot, which draws the trends, is GPL-3.0): the
# licence text is COPYING; the package's copyright file says so and points
# at Debian's copy of the GPL.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows ask for Arial; these fonts have its metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)

include(CPack)
