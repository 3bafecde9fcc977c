# Sourced by scripts that start a Windows program in the background through wine-run.sh
# and keep the wrapper's process id in `app`: stop_program ends that program (the
# wrapper's child is the Windows process, which would outlive the wrapper), waits for the
# wrapper and clears `app`. Nothing happens when `app` is empty.
app=""
stop_program() {
  [ -n "$app" ] || return 0
  pkill -TERM -P "$app" 2>/dev/null
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
}
