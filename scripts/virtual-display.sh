# Sourced by scripts that need a private virtual X display (the scripted session, the
# real-program benchmark): start_virtual_display FIRST LAST NAME picks a free display
# number in FIRST..LAST, starts Xvfb on it, waits for its socket and sets `display` and
# `xvfb` (its process id); NAME prefixes the error message. Returns non-zero on failure.
# stop_program_and_display ends the program started under Wine whose wrapper's process id
# is in `app` (the wrapper's child is the Windows program, which would outlive it) and the
# display.
xvfb=""
app=""
stop_program_and_display() {
  [ -n "$app" ] && pkill -TERM -P "$app" 2>/dev/null
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  return 0
}

start_virtual_display() {
  local first=$1 last=$2 name=$3 n
  display=""
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  [ -n "$display" ] || { echo "$name: no free display" >&2; return 2; }
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && return 0
    sleep 0.1
  done
  return 0
}
