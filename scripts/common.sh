# Shared steps of the run and test commands: install missing packages, configure, build.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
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
  # A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
  if command -v ccache >/dev/null; then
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
