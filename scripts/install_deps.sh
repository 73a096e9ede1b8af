#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing.
# Runs apt-get only when something is missing, and only as root. When another
# program holds the package manager's locks (an unattended upgrade, another
# install), it waits for them, up to QMX_APT_LOCK_WAIT seconds (default 600)
# for each step, instead of failing at once.
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
wait_seconds=${QMX_APT_LOCK_WAIT:-600}
apt_lock=(-o "DPkg::Lock::Timeout=$wait_seconds")

# Runs apt-get with its arguments; while it fails only because a lock is
# held, runs it again, until the wait is used up. apt-get waits for the
# dpkg lock itself (DPkg::Lock::Timeout), but not for the lock of its
# package lists, which `apt-get update` needs.
apt_get_waiting() {
  local deadline=$((SECONDS + wait_seconds)) errors status
  errors=$(mktemp "${TMPDIR:-/tmp}/qmx-apt.XXXXXX")
  while :; do
    status=0
    apt-get "${apt_lock[@]}" "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$errors" \
      || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    sleep 1
  done
}

apt_get_waiting update -qq
apt_get_waiting install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
