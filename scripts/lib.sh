# Shell helpers shared by the scripts in this folder; sourced, not run.
# The including script has already changed into the repository's top folder.

# Where the set-up and the long build steps write their full output, so that
# the console keeps one line per step.
ORVANE_LOG_DIR=${ORVANE_LOG_DIR:-$PWD/build}

# step LOGNAME MESSAGE COMMAND...: runs COMMAND with its output in
# build/LOGNAME and prints "MESSAGE... done (log: ...)". On failure it shows
# the end of the log and returns the command's status.
step() {
  local log=$ORVANE_LOG_DIR/$1 message=$2
  shift 2
  mkdir -p "$ORVANE_LOG_DIR"
  printf '%s... ' "$message"
  local status=0
  "$@" >>"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "done (log: ${log#"$PWD"/})"
  else
    echo "failed (log: ${log#"$PWD"/}); its last lines:"
    tail -n 30 "$log" | sed 's/^/  /'
  fi
  return "$status"
}

# quiet_build ARGS...: cmake --build ARGS, showing the compiler's warnings and
# errors but not the generator's progress lines.
quiet_build() {
  # The filter's own status is not the build's: a build whose output it
  # removes entirely must still report its failure.
  cmake --build "$@" 2>&1 | { grep -vE '^(\[ *[0-9]+%\] |Consolidate compiler generated dependencies|Scanning dependencies of target|gmake(\[[0-9]+\])?: (Entering|Leaving) directory)' || true; }
  return "${PIPESTATUS[0]}"
}

# can_run_32bit: true when this kernel executes 32-bit x86 programs. Some
# machines of ours cannot ("Exec format error"), and the 32-bit Windows leg
# (wine32) needs it. The probe is the smallest i386 program there is, an ELF
# file of 93 bytes that calls exit(0), so it needs no 32-bit package at all.
can_run_32bit() {
  local probe
  probe=$(mktemp "${TMPDIR:-/tmp}/orvane-i386-probe.XXXXXX")
  # ELF header: 32-bit, little-endian, executable, i386, entry 0x08048054,
  # one program header at 52.
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$probe"
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$probe"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' >>"$probe"
  # One loadable segment: the whole file at 0x08048000, readable and executable.
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$probe"
  printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$probe"
  # mov eax, 1 (exit); xor ebx, ebx (status 0); int 0x80
  printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
  chmod +x "$probe"
  local status=0
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}
