#!/bin/sh
# setup.sh [deb|npm]: installs what tests/needs.txt lists and this machine
# lacks: the Debian packages with apt-get (as root; otherwise it prints the
# one command to run and fails), then the npm packages at the versions of
# their lock files. With deb or npm, only that kind. Quiet when nothing is
# missing; the installers' output is shown only when they fail.
set -u
cd "$(dirname "$0")/.." || exit 2
kind=${1:-all}
needs=tests/needs.txt
log=$(mktemp)
trap 'rm -f "$log"' EXIT

missingPackages() {
  while read -r what path package; do
    [ "$what" = deb ] || continue
    [ -e "$path" ] || command -v "$path" >/dev/null 2>&1 || printf ' %s' "$package"
  done <"$needs"
}

installPackages() {
  missing=$(missingPackages)
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these Debian packages are missing; as root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends$missing" >&2
    return 1
  fi
  echo "setup: installing$missing"
  start=$(date +%s)
  # $missing is a list of names to split.
  # shellcheck disable=SC2086
  if ! { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing; } \
    >"$log" 2>&1; then
    cat "$log"
    echo "setup: apt-get failed" >&2
    return 1
  fi
  echo "setup: installed in $(($(date +%s) - start)) s"
}

# npm ci of one folder's package.json and package-lock.json into another.
installNpm() {
  from=$1
  into=$2
  if cmp -s "$from/package-lock.json" "$into/package-lock.json" && [ -d "$into/node_modules" ]; then
    return 0
  fi
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: npm is missing, so $from's npm packages are not installed" >&2
    return 1
  fi
  echo "setup: npm packages of $from into $into"
  rm -rf "$into/node_modules"
  mkdir -p "$into" && cp "$from/package.json" "$from/package-lock.json" "$into/" || return 1
  if ! (cd "$into" && npm ci --no-audit --no-fund --loglevel=error) >"$log" 2>&1; then
    cat "$log"
    echo "setup: npm ci in $into failed" >&2
    return 1
  fi
}

installAllNpm() {
  status=0
  while read -r what from into; do
    [ "$what" = npm ] || continue
    installNpm "$from" "$into" || status=1
  done <"$needs"
  return $status
}

case $kind in
  deb) installPackages ;;
  npm) installAllNpm ;;
  all)
    status=0
    installPackages || status=1
    installAllNpm || status=1
    exit $status
    ;;
  *)
    echo "usage: setup.sh [deb|npm]" >&2
    exit 2
    ;;
esac
