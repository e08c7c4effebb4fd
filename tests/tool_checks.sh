# Shared by the tool's command-line checks (tests/interop/cli.sh and
# targets.sh on Linux, tests/windows/tool.sh under Wine): counted cases and
# the checks they use. Sourced with the caller's arguments XBM_TOOL
# SAMPLES_DIR: sets $tool and $samples, and moves into a scratch folder
# $work, removed on exit.
passed=0 failed=0
tool=$(realpath "$1") samples=$(realpath "$2")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

check() { # NAME CONDITION...: one case
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
has() { grep -qF -- "$2" "$1"; }
# No name of the tool's own anywhere below the scratch folder.
no_leftovers() { [ -z "$(find . -name '.xbm-*' -print -quit)" ]; }
# holds_unnamed PID: the process holds a file without a name open (its
# partial output, or a scratch file).
holds_unnamed() { find "/proc/$1/fd" -lname '*(deleted)' 2> /dev/null | grep -q .; }

# slow_conversion OUT [ENV-ARGS...]: XBM from a pipe that stops halfway
# through the rows until the file "go" appears, so that the conversion is
# caught while it holds its partial output, a file without a name; the tool runs
# in the background as $pid. finished: waits for it (status in $rc) and
# lets the pipe's writer end.
slow_conversion() {
  local out=$1 _
  shift
  rm -f go
  [ -p slow.fifo ] || mkfifo slow.fifo
  { printf 'P4\n64 1000\n%800s' ''
    while [ ! -e go ]; do sleep 0.1; done; printf '%7200s' ''; } > slow.fifo &
  env "$@" "$tool" convert slow.fifo "$out" --format xbm > stdout.bin 2> err.txt &
  pid=$!
  for _ in $(seq 200); do
    holds_unnamed "$pid" && break
    sleep 0.1
  done
}
# on_terminal FILE COMMAND [ARG...]: COMMAND on a terminal of its own, all
# it prints there written to FILE as it comes, and its process ID to
# pid.txt before it starts. The terminal is read to its end: the reader
# stops only when the last holder has closed it and everything written is
# read, so the last bytes are never lost however loaded the machine.
on_terminal() {
  python3 -c '
import os, pty, sys
pid, terminal = pty.fork()
if pid == 0:
    with open("pid.txt", "w") as f:
        f.write(str(os.getpid()))
    os.execvp(sys.argv[2], sys.argv[2:])
with open(sys.argv[1], "wb") as out:
    while True:
        try:
            data = os.read(terminal, 4096)
        except OSError:  # EIO: closed by every holder, and drained
            break
        if not data:
            break
        out.write(data)
        out.flush()
os.waitpid(pid, 0)
' "$@"
}
# (A tool that ended before opening the pipe leaves its writer waiting for
# a reader: a moment's open lets it go.)
finished() { { wait "$pid"; } 2> /dev/null; rc=$?; touch go; : <> slow.fifo; wait; }
