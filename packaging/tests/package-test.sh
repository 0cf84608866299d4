#!/usr/bin/env bash
# package-test.sh BUILD_DIR SOURCE_DIR "PROGRAMS" "PLUGINS": builds the Debian package from the build
# folder, checks its contents (every file in place, no build paths inside, dependencies found),
# unpacks it into a scratch root and runs the programs from there.
set -euo pipefail
build=$1 source=$2
read -r -a programs <<<"${3//;/ }"
read -r -a plugins <<<"${4//;/ }"
[ ${#plugins[@]} -gt 0 ] || { echo "package test: no plug-ins named" >&2; exit 1; }

mkdir -p "$build/test-tmp"
scratch=$(mktemp -d "$build/test-tmp/package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $scratch/out"
deb=${debs[0]}

# Every file in place.
dpkg-deb -c "$deb" >"$scratch/listing"
awk '{print $6}' "$scratch/listing" | sed 's|^\./|/|' >"$scratch/contents"
want=(/usr/share/applications/zantodesk.desktop /usr/share/mime/packages/zanto.xml
      /usr/lib/udev/rules.d/60-zanto-parport.rules /usr/lib/modules-load.d/zanto-parport.conf
      /usr/lib/zanto/libmemview_link.so /usr/lib/zanto/libzanto_converter.so)
for size in 16 22 24 32 48 64 128 256; do
  want+=("/usr/share/icons/hicolor/${size}x${size}/apps/zantodesk.png")
done
for plugin in "${plugins[@]}"; do
  want+=("/usr/lib/zanto/Plug-in/$plugin.hma")
done
for program in "${programs[@]}"; do
  want+=("/usr/bin/$program" "/usr/lib/zanto/$program" "/usr/share/man/man1/$program.1")
done
[[ " ${programs[*]} " == *" kp50 "* ]] && want+=(/usr/share/bash-completion/completions/kp50)
for f in "${want[@]}"; do
  grep -qxF "$f" "$scratch/contents" || fail "$f is missing from the package"
done
grep -q ' \./usr/bin/kp50 -> \.\./lib/zanto/kp50$' "$scratch/listing" ||
  fail "/usr/bin/kp50 is not a link to ../lib/zanto/kp50"

# The dependencies come from what the binaries link, and name the libraries opened on first use.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libcurl4 libsdl2-2.0-0 libcdio-paranoia2; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
# No build or source path inside (they exist only on the machine that built it).
if leaks=$(grep -rlaF -e "$build" -e "$source" "$root"); then
  fail "build paths inside: $leaks"
fi

# The programs run from the unpacked root alone.
unset LD_LIBRARY_PATH
home="$scratch/home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data ZANTO_SETTINGS=$home/settings.reg
"$root/usr/bin/kp50" --help | grep -q '^commands:' || fail "kp50 --help from the package"
"$root/usr/bin/kp50" --virtual-player "$home/player" virtual create "$home/player" >/dev/null ||
  fail "kp50 virtual create from the package"
"$root/usr/bin/kp50" --virtual-player "$home/player" info >/dev/null || fail "kp50 info from the package"
"$root/usr/bin/zantoplay" --help | grep -q '^usage: zantoplay' || fail "zantoplay --help from the package"
# zantoplay finds the plug-ins beside its real location: a tenth of a second of silence plays.
{
  printf 'RIFF\x64\x06\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00'
  printf '\x02\x00\x10\x00data\x40\x06\x00\x00'
  head -c 1600 /dev/zero
} >"$home/tone.wav"
SDL_AUDIODRIVER=dummy "$root/usr/bin/zantoplay" "$home/tone.wav" </dev/null >"$scratch/play.out" 2>&1 ||
  { cat "$scratch/play.out" >&2; fail "zantoplay from the package does not play a WAVE file"; }
# kp50 finds the converter module beside its library: the WAVE file is stored as MP3.
"$root/usr/bin/kp50" --virtual-player "$home/player" init --yes >/dev/null ||
  fail "kp50 init from the package"
"$root/usr/bin/kp50" --virtual-player "$home/player" put "$home/tone.wav" >"$scratch/put.out" 2>&1 ||
  { cat "$scratch/put.out" >&2; fail "kp50 put of a WAVE file from the package"; }
grep -q 'tone\.mp3' "$scratch/put.out" ||
  { cat "$scratch/put.out" >&2; fail "kp50 from the package did not convert a WAVE file"; }
if [[ " ${programs[*]} " == *" zantodesk "* ]]; then
  "$root/usr/bin/zantodesk" --version | grep -qF "$(dpkg-deb -f "$deb" Version)" ||
    fail "zantodesk --version from the package"
fi

# The entry and the manual pages are well-formed.
desktop-file-validate "$root/usr/share/applications/zantodesk.desktop" || fail "desktop entry"
for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1"
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail "$page does not format"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "package test: $(basename "$deb") ($(wc -l <"$scratch/contents") entries) installs and runs"
