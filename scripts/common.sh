# Shared by setup.sh and test.sh: installing missing Debian packages and choosing how many
# build jobs this machine can take.

# Installs the named packages that are not installed yet (Debian 12); packages already
# present are not touched, so running it again costs one dpkg query per package.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Parallel jobs: one per core, but no more than one per 1.5 GiB of available memory, since
# a C++ compiler on the Qt headers takes about that much and a busy machine otherwise kills
# the build. MIRASEL_JOBS overrides it.
build_jobs() {
  if [ -n "${MIRASEL_JOBS:-}" ]; then
    echo "$MIRASEL_JOBS"
    return
  fi
  local cores mem_kib by_mem
  cores=$(nproc)
  mem_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  if [ -z "$mem_kib" ]; then
    echo "$cores"
    return
  fi
  by_mem=$((mem_kib / (3 * 1024 * 1024 / 2)))
  ((by_mem >= 1)) || by_mem=1
  echo $((cores < by_mem ? cores : by_mem))
}
