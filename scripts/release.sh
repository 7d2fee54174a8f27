#!/usr/bin/env bash
# Makes the release tarball build-release/mirasel-VERSION.tar.xz with git archive, from the
# commit tagged vVERSION, or from HEAD when there is no such tag yet (it says so). The same
# commit gives the same bytes every time: git archive stamps every file with the commit's
# time, and xz runs on one thread. debian/ is left out (.gitattributes): the Debian package
# brings its own beside the tarball.
#   bash scripts/release.sh VERSION
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/common.sh"

if [ $# -ne 1 ] || [[ ! "$1" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "usage: $0 VERSION (for example 1.0.0)" >&2
  exit 2
fi
version=$1
install_missing git xz-utils

project=$(sed -n 's/^project(mirasel VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
if [ "$project" != "$version" ]; then
  echo "release.sh: CMakeLists.txt says version $project, not $version" >&2
  exit 1
fi

cd "$top"
if git rev-parse -q --verify "refs/tags/v$version^{commit}" >/dev/null; then
  rev=v$version
else
  rev=HEAD
  echo "release.sh: no tag v$version yet; the tarball is made from HEAD ($(git rev-parse --short HEAD))" >&2
fi
if [ "$rev" = HEAD ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the tree has uncommitted changes; the tarball holds only what is committed" >&2
fi

out=$top/build-release
mkdir -p "$out"
tarball=$out/mirasel-$version.tar.xz
tmp=$(mktemp "$out/.mirasel-$version.tar.xz.XXXXXX")
trap 'rm -f "$tmp"' EXIT
# A user's tar.umask or xz settings must not change the bytes.
git -c tar.umask=0022 archive --format=tar --prefix="mirasel-$version/" "$rev" |
  env -u XZ_OPT -u XZ_DEFAULTS xz -6 -T1 -c >"$tmp"
chmod 0644 "$tmp"
mv -f "$tmp" "$tarball"
trap - EXIT
echo "$tarball ($(git rev-parse --short "$rev^{commit}"), sha256 $(sha256sum "$tarball" | cut -d' ' -f1))"
