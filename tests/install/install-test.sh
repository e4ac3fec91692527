#!/usr/bin/env bash
# Installs the built programs into a temporary folder (DESTDIR), moves the installed tree somewhere
# else and runs the installed kivosync-cli from there: the programs find their data relative to
# their own location, never in the source or build tree. The menu entry and the AppStream file
# must pass their validators, the systemd user units of scheduled runs `systemd-analyze verify`
# (where it can run). Then makes the Debian package and checks what it holds, what it depends on,
# and that lintian finds no error and no warning in it.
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
    share/metainfo/org.example.kivosync.metainfo.xml
    share/man/man1/kivosync.1.gz
    share/man/man1/kivosync-cli.1.gz
    share/bash-completion/completions/kivosync-cli
    share/zsh/vendor-completions/_kivosync-cli
    share/doc/kivosync/copyright
    share/doc/kivosync/changelog.Debian.gz
    lib/systemd/user/kivosync-sync@.service
    lib/systemd/user/kivosync-sync@.timer
)
for size in 16 22 24 32 48 64 128 256; do
    installed+=("share/icons/hicolor/${size}x${size}/apps/kivosync.png")
done
for file in "${installed[@]}"; do
    [ -f "$work/root/usr/$file" ] || fail "not installed: $file"
done
desktop="$work/root/usr/share/applications/kivosync.desktop"
grep -qE '^Exec=kivosync( |$)' "$desktop" || fail "the menu entry does not start kivosync"
grep -qx 'Icon=kivosync' "$desktop" || fail "the menu entry names another icon"
for size in 16 48 256; do
    file --brief "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/kivosync.png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}x${size} icon is no PNG of that size"
done
for page in kivosync kivosync-cli; do
    gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | grep -qi "^\.TH $page 1" || fail "the manual page of $page is not one"
done
gzip -dc "$work/root/usr/share/man/man1/kivosync-cli.1.gz" | grep -q '^\.BR kivosync (1)' || fail "kivosync-cli(1) does not point to kivosync(1)"
for tool in desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it with the test packages)"
done
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || {
    cat "$work/desktop.log" >&2
    fail "the menu entry is not valid"
}
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/org.example.kivosync.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || {
    cat "$work/appstream.log" >&2
    fail "appstreamcli does not accept the metainfo file"
}

units="$work/root/usr/lib/systemd/user"
grep -qx 'ExecStart=/usr/bin/kivosync-cli sync @%i --quiet' "$units/kivosync-sync@.service" ||
    fail "the service does not run the installed kivosync-cli: $(grep ExecStart "$units/kivosync-sync@.service")"
grep -qx 'OnCalendar=daily' "$units/kivosync-sync@.timer" || fail "the timer does not run every day"

# Anywhere the tree is put, the programs find their data beside it.
mv "$work/root/usr" "$work/elsewhere"

# The units of a pair "laptop", as systemd reads them, with the program where it now is; the manual
# page they name is the installed one. systemd-analyze needs no running systemd, but a runtime
# folder; where it cannot start a manager at all it is skipped with a message.
verify_units() {
    local analyze folder="$work/units" runtime="$work/runtime" kind
    analyze="$(command -v systemd-analyze)" || {
        echo "install test: systemd-analyze is missing (package systemd); the units are not verified" >&2
        return
    }
    mkdir -p "$folder" "$runtime"
    chmod 700 "$runtime"
    for kind in service timer; do
        sed "s|/usr/bin/kivosync-cli|$work/elsewhere/bin/kivosync-cli|" "$work/elsewhere/lib/systemd/user/kivosync-sync@.$kind" \
            >"$folder/kivosync-sync@laptop.$kind"
    done
    printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$folder/kivosync-probe.service"
    local -a options=(--user)
    command -v man >/dev/null || options+=(--man=no)
    if ! XDG_RUNTIME_DIR="$runtime" "$analyze" "${options[@]}" verify "$folder/kivosync-probe.service" >"$work/probe.log" 2>&1; then
        echo "install test: systemd-analyze cannot run here ($(head -1 "$work/probe.log")); the units are not verified" >&2
        return
    fi
    MANPATH="$work/elsewhere/share/man" XDG_RUNTIME_DIR="$runtime" "$analyze" "${options[@]}" verify \
        "$folder/kivosync-sync@laptop.timer" "$folder/kivosync-sync@laptop.service" >"$work/verify.log" 2>&1 || {
        cat "$work/verify.log" >&2
        fail "systemd-analyze verify does not accept the units"
    }
}
verify_units
cli="$work/elsewhere/bin/kivosync-cli"
export XDG_CONFIG_HOME="$work/config"
unset KIVOSYNC_LOGIN KIVOSYNC_PASSWORD KIVOSYNC_DATA_PASSWORD
mkdir "$work/data"
"$cli" --version | grep -q '^kivosync-cli [0-9]' || fail "--version printed no version"
# The window program answers --help and --version without a display, and refuses to start
# without one with a message instead of an abort.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/elsewhere/bin/kivosync" --version | grep -q '^kivosync [0-9]' ||
    fail "kivosync --version printed no version"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/elsewhere/bin/kivosync" 2>"$work/nodisplay.err" || status=$?
[ "$status" = 1 ] || fail "kivosync without a display ended with status $status"
grep -q 'no display' "$work/nodisplay.err" || fail "kivosync without a display said: $(cat "$work/nodisplay.err")"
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
[[ "$(dpkg-deb -f "$deb" Version)" == *-[0-9]* ]] || fail "the package version has no Debian revision: $(dpkg-deb -f "$deb" Version)"
contents="$(dpkg-deb -c "$deb")"
for file in "${installed[@]}"; do
    grep -q "\./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6core6 libqt6widgets6 libfbclient2 firebird3.0-server-core; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
# lintian: no error and no warning (informational tags are not counted; the one overridden tag is
# explained in packaging/lintian-overrides). Status 1 is what it found, 2 that it could not check.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian did not pass the package"
}
echo "install test: passed"
