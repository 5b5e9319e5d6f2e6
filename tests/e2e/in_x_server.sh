#!/usr/bin/env bash
# Runs a command in an X server without a screen (800x600, 24 bits) of its own and exits with its status.
# The server picks a free display number itself and writes it once it accepts connections, so servers
# started side by side, or one right after another is shut down, never meet on one number.
set -u
dir="$(mktemp -d)"
xpid=""
stop_server() {
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
  xpid=""
}
trap 'stop_server; rm -rf "$dir"' EXIT
display=""
for attempt in 1 2 3; do
  : > "$dir/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
  xpid=$!
  for i in $(seq 1 100); do
    display="$(head -n 1 "$dir/display")"
    [ -n "$display" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  echo "the X server did not start (attempt $attempt):" >&2; cat "$dir/server.log" >&2
  stop_server
done
[ -n "$display" ] || exit 96
DISPLAY=":$display" "$@"
