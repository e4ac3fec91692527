#!/usr/bin/env bash
# Installs the built programs into a temporary folder (DESTDIR), moves the installed tree somewhere
# else and runs the installed kivosync-cli from there: the programs find their data relative to
# their own location, never in the source or build tree. Then makes the Debian package and checks
# what it holds and what it depends on.
#
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}
installed=(
    bin/kivosync
    bin/kivosync-cli
    share/kivosync/schema/NewDB-1-Tables.sql
    share/kivosync/Languages/English.lng
    share/kivosync/help/kivosync.html
    share/applications/kivosync.desktop
    share/icons/hicolor/scalable/apps/kivosync.svg
    share/man/man1/kivosync-cli.1.gz
)
for file in "${installed[@]}"; do
    [ -f "$work/root/usr/$file" ] || fail "not installed: $file"
done
grep -qx 'Exec=kivosync' "$work/root/usr/share/applications/kivosync.desktop" || fail "the menu entry does not start kivosync"
grep -qx 'Icon=kivosync' "$work/root/usr/share/applications/kivosync.desktop" || fail "the menu entry names another icon"
gzip -dc "$work/root/usr/share/man/man1/kivosync-cli.1.gz" | grep -q '^\.TH KIVOSYNC-CLI 1' || fail "the manual page is not one"

# Anywhere the tree is put, the programs find their data beside it.
mv "$work/root/usr" "$work/elsewhere"
cli="$work/elsewhere/bin/kivosync-cli"
export XDG_CONFIG_HOME="$work/config"
unset KIVOSYNC_LOGIN KIVOSYNC_PASSWORD KIVOSYNC_DATA_PASSWORD
mkdir "$work/data"
"$cli" --version | grep -q '^kivosync-cli [0-9]' || fail "--version printed no version"
"$cli" create "$work/data/new.kivo" >"$work/create.out" 2>&1 || {
    cat "$work/create.out" >&2
    fail "the installed kivosync-cli create failed"
}
"$cli" info "$work/data/new.kivo" --json >"$work/info.out" 2>"$work/info.err" || {
    cat "$work/info.err" >&2
    fail "the installed kivosync-cli info failed"
}
grep -q '"outcome":"finished"' "$work/info.out" || fail "info printed: $(cat "$work/info.out")"
grep -q '"schemaVersion"' "$work/info.out" || fail "info printed no schema version"

# The Debian package: the same files under /usr, and the Debian runtime packages as dependencies.
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (package dpkg-dev, which scripts/setup installs)"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
}
deb="$(ls "$work"/package/kivosync_*.deb)"
contents="$(dpkg-deb -c "$deb")"
for file in "${installed[@]}"; do
    grep -q "\./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6core6 libqt6widgets6 libfbclient2 firebird3.0-server-core; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
echo "install test: passed"
