#!/usr/bin/env bash
# Runs a Windows program under Wine with a private prefix, for tests and `make run`.
#   wine-run.sh --prefix=DIR [--x11] [--win32|--win64] [--keeper=EXE] program.exe [args...]
# The prefix is made once (under a lock), with the fonts linked in, the crash dialog off
# and, unless --x11 is given, Wine's null graphics driver, so no display is needed.
# The wineserver is started detached, so its helpers never hold the caller's pipes open.
# --win32 runs a 32-bit program under 32-bit Wine, in a 32-bit prefix (a prefix holds one
# kind only). --keeper names desktop_keeper.exe of the same kind: it is started, detached,
# when none runs in the prefix, and holds the prefix's desktop open between programs (see
# tests/support/desktop_keeper.cc); not with --x11, where the desktop belongs to a display
# that ends with its session. The exit code is the program's.
set -u
prefix=""
x11=0
arch=win64
keeper=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix=*) prefix="${1#--prefix=}"; shift ;;
    --x11) x11=1; shift ;;
    --win32) arch=win32; shift ;;
    --win64) arch=win64; shift ;;
    --keeper=*) keeper="${1#--keeper=}"; shift ;;
    *) break ;;
  esac
done
[ -n "$prefix" ] || { echo "wine-run: --prefix=DIR is required" >&2; exit 2; }
case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
if [ "$arch" = win32 ]; then
  loader=/usr/lib/wine/wine
  server=/usr/lib/wine/wineserver32
  [ -x "$loader" ] || { echo "wine-run: 32-bit Wine is missing (package wine32:i386)" >&2; exit 2; }
else
  loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
  server=/usr/lib/wine/wineserver64
fi
[ -x "$server" ] || server=$(command -v wineserver)

# Wine's messages are off, except the loader's errors: a program that cannot load or start
# a library ends before its first line, and this is then all its log says.
export WINEPREFIX="$prefix" WINEDEBUG=-all,err+module WINEARCH=$arch WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"

make_prefix() {
  "$loader" wineboot -i </dev/null >/dev/null 2>&1
  "$server" -w </dev/null >/dev/null 2>&1
  mkdir -p "$prefix/drive_c/windows/Fonts"
  ln -sf /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null
  local reg="$prefix/xlsamples.reg" graphics='"Graphics"="null"'
  [ "$x11" = 1 ] && graphics='"Graphics"="x11"'
  cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
$graphics

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"
"Microsoft Sans Serif"="Liberation Sans"
REG
  "$loader" regedit /S "$reg" </dev/null >/dev/null 2>&1
  "$server" -w </dev/null >/dev/null 2>&1
  # One whole ordinary start of the new prefix (its services and desktop), waited for,
  # so the first programs find it as every later run does.
  "$loader" wineboot </dev/null >/dev/null 2>&1
  "$server" -w </dev/null >/dev/null 2>&1
  touch "$prefix/.xlsamples-ready"
}

# Starts the desktop keeper unless one runs with this prefix already. It is detached and
# holds none of the caller's descriptors (the prefix lock on 9 included).
start_keeper() {
  [ -n "$keeper" ] && [ -f "$keeper" ] && [ "$x11" = 0 ] || return 0
  local pid
  for pid in $(pgrep -f 'desktop_keeper\.exe$' 2>/dev/null); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && return 0
  done
  setsid "$loader" "$keeper" </dev/null >/dev/null 2>&1 9>&- &
}

# The prefix is made, and the persistent server started with Wine's own helper processes,
# under one lock: a program of a parallel call never starts while the prefix is being made
# or while those helpers come up. When this call started the server, the helpers are started detached, so that
# they never inherit the caller's pipes (CTest would wait for them). With a warm server a
# later program starts in a tenth of a second.
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.xlsamples-ready" ] || make_prefix
if "$server" -p30 </dev/null >/dev/null 2>&1; then
  "$loader" wineboot </dev/null >/dev/null 2>&1
fi
start_keeper
flock -u 9
exec 9>&-
started=$EPOCHREALTIME
"$loader" "$@"
rc=$?
# A failure with no word from the program is hard to read in a test's log: say how soon
# the program ended and how.
if [ "$rc" -ne 0 ]; then
  now=$EPOCHREALTIME
  ms=$(((10#${now//[^0-9]/} - 10#${started//[^0-9]/}) / 1000))
  [ "$ms" -lt 100 ] && echo "wine-run: $1 ended after $ms ms with exit code $rc" >&2
fi
exit "$rc"
