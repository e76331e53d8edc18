#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Runs as root, or through sudo.
set -euo pipefail

packages=(
    build-essential cmake
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
    # The Trends window's plots: QCustomPlot's Qt 6 build (libQCustomPlotQt6).
    libqcustomplot-dev
    fonts-liberation
    xvfb xauth
    libxcb1-dev
    clang libclang-rt-14-dev
    libbenchmark-dev
    procps
    # The trends tests read the PDF image back (pdftotext).
    poppler-utils
    # Packaging: QtSvg writes the scalable icon at build time; the package
    # test validates the desktop entry (desktop-file-utils) and the AppStream
    # file (appstream), reads the man pages (man-db, col from bsdextrautils)
    # and the icons (file), builds the .deb (dpkg-dev for dpkg-shlibdeps)
    # and checks it (lintian).
    qt6-svg-dev
    desktop-file-utils appstream man-db bsdextrautils file dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "error: these packages are missing and you are not root (and sudo is not there): ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
