# The program's version and desktop id in one generated header,
# talvo/Version.h, for every target that links talvo_version.

# Names the desktop entry, the icon files and the AppStream file.
set(TALVO_APP_ID io.github.talvo.TalvoToPc)

configure_file(${PROJECT_SOURCE_DIR}/app/Version.h.in ${PROJECT_BINARY_DIR}/generated/talvo/Version.h @ONLY)
add_library(talvo_version INTERFACE)
target_include_directories(talvo_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The day this version was released: the AppStream file, the man pages and
# the package changelog show it. Change it with the version.
set(TALVO_RELEASE_DATE 2026-12-13)
