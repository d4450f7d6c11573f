#!/usr/bin/env bash
# Usage: check-install.sh BUILD_DIR VERSION
# Installs the built programs into a temporary prefix and checks what a desktop and a package
# manager will see; then builds the Debian package and checks its contents and dependencies.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every file of the installation.
expected=(
  bin/jinglox bin/sequara bin/acrtool
  share/jinglox/Jinglox.hlp share/jinglox/SEQUARA.HLP
  share/man/man1/jinglox.1.gz share/man/man1/sequara.1.gz share/man/man1/acrtool.1.gz
  share/mime/packages/jinglox.xml
  share/doc/jinglox/changelog.Debian.gz share/doc/jinglox/copyright
  share/applications/mimeapps.list
)
for app in org.jinglox.Jinglox org.jinglox.Sequara; do
  expected+=(share/applications/$app.desktop share/metainfo/$app.metainfo.xml
             share/icons/hicolor/scalable/apps/$app.svg)
  for size in 16 24 32 48 64 128 256; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/$app.png)
  done
done
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256; do
  for png in "$prefix"/share/icons/hicolor/${size}x${size}/apps/*.png; do
    file "$png" | grep -q "PNG image data, $size x $size," || fail "not a $size px PNG: $png"
  done
done

# The validators of the desktop and of AppStream, the MIME database and the man pages.
desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >"$tmp/appstream.log" 2>&1 ||
  { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$prefix"/share/metainfo/org.jinglox.Jinglox.metainfo.xml ||
  fail "metainfo release is not $version"
update-mime-database "$prefix/share/mime" 2>"$tmp/mime.log" || { cat "$tmp/mime.log" >&2; fail "mime"; }
for type in x-jinglox-autocart x-jinglox-layout; do
  [ -f "$prefix/share/mime/application/$type.xml" ] || fail "MIME type $type not registered"
done
# The desktop's default program for each file type, as a user without choices of their own gets it.
for pair in x-jinglox-autocart=org.jinglox.Sequara.desktop x-jinglox-layout=org.jinglox.Jinglox.desktop; do
  got=$(PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share XDG_DATA_HOME=$tmp/nodata XDG_CONFIG_HOME=$tmp/noconfig \
    XDG_CONFIG_DIRS=$tmp/noconfig XDG_CURRENT_DESKTOP= xdg-mime query default "application/${pair%%=*}")
  [ "$got" = "${pair#*=}" ] || fail "application/${pair%%=*} opens in \"$got\", not ${pair#*=}"
done
for page in jinglox sequara acrtool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# --version of the three installed programs.
for program in jinglox sequara acrtool; do
  out=$("$prefix/bin/$program" --version)
  [ "$out" = "$program $version" ] || fail "$program --version printed \"$out\""
done

# Installed mode: started from the prefix without JINGLOX_HOME, the player keeps its settings in
# the user's config directory and the rest in the data directory, never beside the executable; a
# settings file from the earlier per-user program directory is taken over and left in place.
user=$tmp/user
mkdir -p "$user/data/jinglox"
printf '[Titles]\r\nCart 1=Liners\r\n' >"$user/data/jinglox/Jinglox.ini"
(
  unset JINGLOX_HOME
  export HOME=$user XDG_CONFIG_HOME=$user/config XDG_DATA_HOME=$user/data
  chmod a-w "$prefix/bin"
  "$prefix/bin/jinglox" --no-splash >"$tmp/player.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -f "$user/data/jinglox/~AUTOSAV.LYT" ] && break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  chmod u+w "$prefix/bin"
)
[ -f "$user/config/jinglox/Jinglox.ini" ] || fail "settings not in the config directory"
grep -q "Cart 1=Liners" "$user/config/jinglox/Jinglox.ini" 2>/dev/null || fail "earlier settings not taken over"
[ -f "$user/data/jinglox/Jinglox.ini" ] || fail "earlier settings file was moved away"
grep -q "NormalShutDown=True" "$user/data/jinglox/~AUTOSAV.LYT" 2>/dev/null ||
  { cat "$tmp/player.log" >&2; fail "no autosave with a normal exit in the data directory"; }
extra=$(ls "$prefix/bin" | grep -vxE 'jinglox|sequara|acrtool' || true)
[ -z "$extra" ] || fail "files written beside the installed programs: $extra"

# The Debian package: its name, version, dependencies found from the libraries, and contents.
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$tmp"/pkg/jinglox_"$version"_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  fail "no jinglox_${version}_*.deb"
else
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libqt6widgets6 libqt6gui6 libqt6core6 libsndfile1 libsdl2 libc6 xdg-utils; do
    grep -q "$lib" <<<"$depends" || fail "package does not depend on $lib"
  done
  contents=$(dpkg-deb -c "$deb")
  for f in usr/bin/jinglox usr/bin/sequara usr/bin/acrtool usr/share/jinglox/Jinglox.hlp \
    usr/share/doc/jinglox/changelog.Debian.gz usr/share/doc/jinglox/copyright \
    usr/share/applications/org.jinglox.Jinglox.desktop usr/share/applications/mimeapps.list; do
    grep -q " \./$f\$" <<<"$contents" || fail "package lacks $f"
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "installation and package checked"
