#!/bin/sh
# ZantoTestRun.sh ROOT PROGRAM [ARGS...]: runs one test program with temporary, settings, runtime
# and data folders of its own, made fresh under ROOT and removed afterwards, so that tests running
# side by side never see each other's files.
root=$1
shift
mkdir -p "$root" || exit 1
run=$(mktemp -d "$root/run-XXXXXX") || exit 1
# A test that died with a served port still mounted leaves it stale: take it down lazily first.
trap 'grep -o " $run/[^ ]*" /proc/mounts 2>/dev/null | while read -r m; do
  umount -l "$m" 2>/dev/null || fusermount3 -u -z "$m" 2>/dev/null; done; rm -rf "$run"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$run/tmp" "$run/config" "$run/data" "$run/runtime" || exit 1
chmod 700 "$run/runtime"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ZANTO_TEST_TMP="$run/tmp" TMPDIR="$run/tmp"
export XDG_CONFIG_HOME="$run/config" ZANTO_SETTINGS="$run/config/settings.reg"
export XDG_DATA_HOME="$run/data" ZANTO_CDPLAYER_INI="$run/data/CDPLAYER.INI"
export XDG_RUNTIME_DIR="$run/runtime"
"$@"
