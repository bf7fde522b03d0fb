#!/usr/bin/env bash
# Installs the Debian packages of the given groups (see packages.txt) that
# are not installed yet: through apt-get, as root or with sudo. When every
# package is present it does nothing and needs no network.
#
#   install_packages.sh GROUP...
set -euo pipefail

list=$(dirname "${BASH_SOURCE[0]}")/packages.txt
if [[ $# -eq 0 ]]; then
  echo "usage: $0 GROUP... (groups: $(awk '!/^#/ && NF {print $1}' "$list" | sort -u | tr '\n' ' '))" >&2
  exit 2
fi

wanted=()
for group in "$@"; do
  found=$(awk -v g="$group" '!/^#/ && $1 == g {print $2}' "$list")
  if [[ -z $found ]]; then
    echo "install_packages.sh: no package group '$group' in $list" >&2
    exit 2
  fi
  # shellcheck disable=SC2206 # package names have no spaces
  wanted+=($found)
done

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install_packages.sh: not root and no sudo; install these as root: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
