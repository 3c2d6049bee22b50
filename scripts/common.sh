# Shared steps of the run and test commands: install missing packages, configure, build.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# vt_look_options LOOK: sim-vt's options for one of the VT looks the screens are drawn in:
# mono200 (monochrome, 200 x 200 mask, 6 keys of 60 x 32, no touch screen), c480 (256 colours,
# 480 x 480, 10 keys of 64 x 64) or c800 (256 colours, an 800 x 480 screen with a 480 x 480 mask
# and 12 keys of 80 x 80). Fails for another name.
vt_look_options() {
  case $1 in
    mono200) echo "--graphic mono --mask 200 --softkey 60x32 --physical-keys 6 --touch no" ;;
    c480) echo "--graphic 256 --mask 480 --softkey 64x64 --physical-keys 10" ;;
    c800) echo "--graphic 256 --mask 480 --screen 800x480 --softkey 80x80 --physical-keys 12" ;;
    *) return 1 ;;
  esac
}

# Installs every package of scripts/packages.txt that is not installed yet.
ensure_packages() {
  local root missing=() pkg
  root=$(repo_root)
  while read -r pkg; do
    case "$pkg" in ''|\#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$root/scripts/packages.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  fi
}

# configure_once <build dir> <cmake options...>: configures a build folder that is not configured yet.
configure_once() {
  local dir=$1; shift
  local root; root=$(repo_root)
  local launcher=()
  # A compiler cache, where one is installed, makes rebuilds of other checkouts cheap
  # (CCACHE_DISABLE=1 turns it off, to time a build as a fresh machine does it).
  if command -v ccache >/dev/null && [ "${CCACHE_DISABLE:-0}" != 1 ]; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@"
  fi
}

# configure_and_build <build dir> <cmake options...>: configures once, then builds incrementally.
configure_and_build() {
  configure_once "$@"
  cmake --build "$1" --parallel "$(nproc)"
}

# Named stages of a long command, each timed: "stage NAME" ends the running stage (printing its
# time) and starts the next; the times of all stages are printed again when the script exits,
# with the stage that was running marked as failed if the script fails.
stage_names=()
stage_seconds=()
stage_current=""
stage_started=0
stage_script_started=$SECONDS

stage_close() {
  [ -n "$stage_current" ] || return 0
  local took=$((SECONDS - stage_started))
  stage_names+=("$stage_current${1:+ ($1)}")
  stage_seconds+=("$took")
  echo "--- $stage_current: $(stage_format "$took")${1:+ ($1)}"
  stage_current=""
}

stage_format() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

stage_summary() {
  local rc=${1:-$?} i
  if [ "$rc" -ne 0 ]; then stage_close failed; else stage_close; fi
  if [ ${#stage_names[@]} -gt 0 ]; then
    echo "--- stage times (min:s):"
    for i in "${!stage_names[@]}"; do
      printf '  %-56s %6s\n' "${stage_names[$i]}" "$(stage_format "${stage_seconds[$i]}")"
    done
    printf '  %-56s %6s\n' "total" "$(stage_format $((SECONDS - stage_script_started)))"
  fi
  return "$rc"
}

stage() {
  if [ ${#stage_names[@]} -eq 0 ] && [ -z "$stage_current" ]; then trap stage_summary EXIT; fi
  stage_close
  stage_current=$1
  stage_started=$SECONDS
  echo "--- $1 ($(date +%H:%M:%S))"
}
