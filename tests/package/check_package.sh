#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and makes the Debian package
# from it, then checks what both hold:
#   - exactly the files meant for installing: the program, the simulator, the
#     desktop entry, the icons, the AppStream file, the man pages and the
#     package documents; no test, benchmark or build tool;
#   - the desktop entry and the AppStream file pass their validators and
#     agree with each other and with the icons' names;
#   - a PNG icon at every size the desktop asks for, and the SVG;
#   - man pages that render without warnings and describe every option;
#   - the package holds the same files under /usr, depends on the Qt 6
#     libraries, and lintian finds no error or warning in it.
# Nothing is installed on the system.
#
# Usage: check_package.sh BUILD_DIR CMAKE CPACK
set -euo pipefail

build=$1
cmake=$2
cpack=$3

icon_sizes=(16 22 24 32 48 64 128 256)

work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
problem() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli file man gzip lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 1
    fi
done

echo "== cmake --install into $work/prefix"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    exit 1
}

# The desktop id is the desktop entry's name; everything else must agree with it.
shopt -s nullglob
desktops=("$prefix"/share/applications/*.desktop)
shopt -u nullglob
if [ ${#desktops[@]} -ne 1 ]; then
    problem "expected one desktop entry, found ${#desktops[@]}"
    exit 1
fi
desktop=${desktops[0]}
id=$(basename "$desktop" .desktop)
[[ $id =~ ^[a-z][a-z0-9]*(\.[A-Za-z0-9_-]+){2,}$ ]] || problem "desktop id '$id' is not a reverse-DNS name"

expected_files() {
    local prefix_dir=$1
    {
        echo "$prefix_dir/bin/talvo_board_sim"
        echo "$prefix_dir/bin/talvo_to_pc"
        echo "$prefix_dir/share/applications/$id.desktop"
        for size in "${icon_sizes[@]}"; do
            echo "$prefix_dir/share/icons/hicolor/${size}x${size}/apps/$id.png"
        done
        echo "$prefix_dir/share/icons/hicolor/scalable/apps/$id.svg"
        echo "$prefix_dir/share/metainfo/$id.metainfo.xml"
        echo "$prefix_dir/share/man/man1/talvo_board_sim.1.gz"
        echo "$prefix_dir/share/man/man1/talvo_to_pc.1.gz"
        echo "$prefix_dir/share/doc/talvo-to-pc/changelog.gz"
        echo "$prefix_dir/share/doc/talvo-to-pc/copyright"
        echo "$prefix_dir/share/doc/talvo-to-pc/procedures.md"
        echo "$prefix_dir/share/talvo-to-pc/procedures/default.toml"
    } | sort
}

echo "== installed files"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
expected_files "" | sed 's|^/||' >"$work/expected"
if ! diff -u "$work/expected" "$work/installed" >"$work/diff"; then
    problem "installed files differ from the expected ones (- missing, + unexpected):"
    cat "$work/diff" >&2
fi
for program in talvo_to_pc talvo_board_sim; do
    [ -x "$prefix/bin/$program" ] || problem "bin/$program is not executable"
done

echo "== desktop entry"
desktop-file-validate "$desktop" || problem "desktop-file-validate failed on $desktop"
key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[ "$(key Icon)" = "$id" ] || problem "Icon=$(key Icon) is not the desktop id $id"
exec_program=$(key Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_program" ] || problem "Exec=$(key Exec) names no installed program"
[ "$(key Type)" = "Application" ] || problem "Type is not Application"

echo "== AppStream file"
metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" || problem "appstreamcli validate failed on $metainfo"
    grep -q "<id>$id</id>" "$metainfo" || problem "the AppStream id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        problem "the AppStream file does not launch $id.desktop"
    grep -q '<release version="[0-9]' "$metainfo" || problem "the AppStream file names no release"
fi

echo "== icons"
for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || continue # reported with the file list
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        problem "$png is not a $size x $size RGBA PNG: $(file -b "$png")"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
if [ -f "$svg" ]; then
    file -b "$svg" | grep -q "SVG" || problem "$svg is not SVG: $(file -b "$svg")"
    grep -q 'viewBox="0 0 [0-9]* [0-9]*"' "$svg" || problem "$svg has no viewBox"
fi

echo "== man pages"
# Options named in a rendered man page, one per line.
options_in_page() {
    MANWIDTH=2000 man -E ascii -l "$1" 2>/dev/null | col -b | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
for page in talvo_to_pc talvo_board_sim; do
    file=$prefix/share/man/man1/$page.1.gz
    [ -f "$file" ] || continue
    gzip -t "$file" || problem "$file is not a good gzip file"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || problem "$page.1 renders with warnings: $warnings"
done
page_options=$(options_in_page "$prefix/share/man/man1/talvo_to_pc.1.gz")
# Every option the installed program lists in its help.
program_options=$("$prefix/bin/talvo_to_pc" --help | grep -oE -- '(^|[ ,(])--[a-z][a-z-]*' | sed 's/^[ ,(]//' | sort -u)
for option in $program_options; do
    grep -qx -- "$option" <<<"$page_options" || problem "talvo_to_pc.1 does not describe $option"
done
grep -q 'TALVO_COM1' <(MANWIDTH=2000 man -E ascii -l "$prefix/share/man/man1/talvo_to_pc.1.gz" 2>/dev/null) ||
    problem "talvo_to_pc.1 does not describe TALVO_COM1..8"
# Every option the installed simulator lists in its help.
page_options=$(options_in_page "$prefix/share/man/man1/talvo_board_sim.1.gz")
sim_options=$("$prefix/bin/talvo_board_sim" --help | grep -oE -- '(^|[ ,(])--[a-z][a-z-]*' | sed 's/^[ ,(]//' | sort -u)
[ -n "$sim_options" ] || problem "talvo_board_sim --help lists no options"
for option in $sim_options; do
    grep -qx -- "$option" <<<"$page_options" || problem "talvo_board_sim.1 does not describe $option"
done

echo "== cpack -G DEB"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    exit 1
}
shopt -s nullglob
debs=("$work"/package/talvo-to-pc_*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
    problem "expected one talvo-to-pc_*.deb, found: $(ls "$work/package")"
    exit 1
fi
deb=${debs[0]}
echo "$(basename "$deb")"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort >"$work/packaged"
expected_files /usr | sed 's|^/||' >"$work/expected-deb"
if ! diff -u "$work/expected-deb" "$work/packaged" >"$work/diff-deb"; then
    problem "the package's files differ from the expected ones (- missing, + unexpected):"
    cat "$work/diff-deb" >&2
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
    grep -q "$library" <<<"$depends" || problem "the package does not depend on $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = "talvo-to-pc" ] || problem "the package is not named talvo-to-pc"

echo "== lintian"
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || problem "lintian reports errors or warnings"

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures problem(s)" >&2
    exit 1
fi
echo "package check: all good"
