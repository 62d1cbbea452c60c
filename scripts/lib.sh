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

# main_job_build BUILD: what the main job (scripts/run.sh) builds in the
# configured tree BUILD: everything the release preset builds (no tests), so
# that the README's cmake --install finds every file it installs, the man
# pages with the programs. scripts/package.sh builds its Debian tree with it
# too and tries the README's install line there before anything else is
# built (tests/packaging/readme_install_test.sh).
main_job_build() {
  quiet_build "$1" -j "$(nproc)"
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

# User-mode emulation of i386 programs, for kernels that cannot run them: the
# 32-bit Windows leg runs wine32 under qemu-i386 (package qemu-user-static),
# which a binfmt_misc entry hands every i386 ELF program to. The entry is
# there only while a leg needs it: while it is, every 32-bit program on the
# machine runs emulated, and the wine wrapper and wine64's wineboot start
# 32-bit programs too.
I386_BINFMT_DIR=/proc/sys/fs/binfmt_misc
I386_BINFMT_NAME=qemu-i386
# The runs that use the entry, one file each named by its process id, and
# "added" when one of them added the entry (so that the last one out removes
# it); one run after another or side by side.
I386_EMULATION_USERS=${I386_EMULATION_USERS:-/run/lock/orvane-qemu-i386}

# i386_binfmt_entry: prints the name of an enabled binfmt_misc entry that takes
# i386 ELF programs, whoever registered it; nothing (status 1) when none does.
i386_binfmt_entry() {
  local entry magic
  for entry in "$I386_BINFMT_DIR"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    [ -f "$entry" ] || continue
    grep -qx enabled "$entry" 2>/dev/null || continue
    magic=$(sed -n 's/^magic //p' "$entry" 2>/dev/null)
    # A 32-bit little-endian ELF (bytes 0-5) of type executable for i386
    # (bytes 16-19), whatever the mask.
    if [ "${magic:0:12}" = 7f454c460101 ] && [ "${magic:32:8}" = 02000300 ]; then
      echo "${entry##*/}"
      return 0
    fi
  done
  return 1
}

# i386_emulation_begin: makes i386 programs run under qemu-i386 for this
# process's run, mounting binfmt_misc if needed and adding the entry unless one
# is there. Pair it with i386_emulation_end in a trap. Prints which entry runs
# them and whether this run added it.
i386_emulation_begin() {
  [ -x /usr/bin/qemu-i386-static ] || { echo "qemu-i386-static is missing (package qemu-user-static)" >&2; return 1; }
  if [ ! -e "$I386_BINFMT_DIR/register" ]; then
    mount -t binfmt_misc binfmt_misc "$I386_BINFMT_DIR" || return 1
  fi
  mkdir -p "$I386_EMULATION_USERS" || return 1
  (
    flock -x 9
    local entry
    if entry=$(i386_binfmt_entry); then
      if [ -e "$I386_EMULATION_USERS/added" ]; then
        echo "the entry '$entry' that another test run added, shared"
      else
        echo "this machine's own entry '$entry', left in place"
      fi
    else
      # F: the kernel opens the interpreter now, so that it also serves
      # programs in other mount namespaces and under other users.
      printf '%s' ":$I386_BINFMT_NAME:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:/usr/bin/qemu-i386-static:F" \
        >"$I386_BINFMT_DIR/register" || exit 1
      touch "$I386_EMULATION_USERS/added"
      echo "the entry '$I386_BINFMT_NAME', added for this run"
    fi
    touch "$I386_EMULATION_USERS/$$"
  ) 9>"$I386_EMULATION_USERS.lock"
}

# i386_emulation_end: this run no longer needs the emulation. The entry goes
# when a test run added it and no other run that is still alive uses it; an
# entry that was there before is left alone. Safe to call more than once.
i386_emulation_end() {
  [ -d "$I386_EMULATION_USERS" ] || return 0
  (
    flock -x 9
    rm -f "$I386_EMULATION_USERS/$$"
    local user
    for user in "$I386_EMULATION_USERS"/*; do
      [ -e "$user" ] || continue
      case ${user##*/} in
        added) ;;
        *) kill -0 "${user##*/}" 2>/dev/null && exit 0 || rm -f "$user" ;;
      esac
    done
    if [ -e "$I386_EMULATION_USERS/added" ]; then
      if [ -e "$I386_BINFMT_DIR/$I386_BINFMT_NAME" ]; then
        echo -1 >"$I386_BINFMT_DIR/$I386_BINFMT_NAME" || exit 1
      fi
      rm -f "$I386_EMULATION_USERS/added"
    fi
  ) 9>"$I386_EMULATION_USERS.lock"
}

# Source packages (apt-get source) for the scripts that build Windows
# libraries from Debian's sources.

# have_deb_src: true when apt's sources include a deb-src entry, which
# apt-get source needs.
have_deb_src() {
  grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

# enable_deb_src: adds a deb-src entry derived from the machine's own Debian
# entry (the same mirrors and suites), so that the sources come from the
# mirror the machine already trusts and no host name is written down here.
# Needs root; says on stderr which file it wrote.
enable_deb_src() {
  local me=${0##*/} entry=/etc/apt/sources.list.d/orvane-deb-src.sources tmp
  if [ "$(id -u)" -ne 0 ]; then
    echo "$me: no deb-src entry in apt's sources; run this script as root once to add one" >&2
    return 1
  fi
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  elif [ -f /etc/apt/sources.list ] && grep -qE '^deb[[:space:]]' /etc/apt/sources.list; then
    # One-line format on older machines: the same lines as deb-src, in the
    # matching one-line format (a .list file).
    entry=/etc/apt/sources.list.d/orvane-deb-src.list
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^deb[[:space:]]/deb-src /' >"$tmp"
  else
    rm -f "$tmp"
    echo "$me: found no Debian entry in /etc/apt to derive a deb-src entry from" >&2
    return 1
  fi
  local status=0
  install -m 0644 "$tmp" "$entry" || status=$?
  rm -f "$tmp"
  [ "$status" -eq 0 ] || return "$status"
  echo "$me: added $entry" >&2
}

# apt_sources_ready PACKAGE...: makes `apt-get source PACKAGE` work for each
# source PACKAGE: adds the deb-src entry when there is none, and updates apt's
# lists when they do not know one of the packages yet.
apt_sources_ready() {
  local package
  if ! have_deb_src; then
    enable_deb_src || return 1
  fi
  for package in "$@"; do
    # grep reads all of it: with pipefail, grep -q's early exit would make
    # apt-cache's broken pipe count as not found.
    if ! apt-cache showsrc "$package" 2>/dev/null | grep "^Package: $package\$" >/dev/null; then
      echo "${0##*/}: updating apt's package lists" >&2
      apt-get update -qq >&2 || return 1
      return 0
    fi
  done
}
