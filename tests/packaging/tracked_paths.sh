#!/bin/bash
# No tracked file or folder of the source tree has a name starting with "-": such a name
# is an option to every tool that is handed it (rm, tar, cp, the packager), and one only
# gets in by a program taking an option for a folder to write to.
# usage: tracked_paths.sh <source folder>     exit 77 (skipped) outside a git checkout
src=$1
if ! command -v git >/dev/null 2>&1 ||
  ! git -c safe.directory='*' -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: $src is not a git checkout"
  exit 77
fi
bad=$(git -c safe.directory='*' -C "$src" ls-files -z | grep -zE '(^|/)-' | tr '\0' '\n')
if [ -n "$bad" ]; then
  echo "tracked paths with a part starting with '-':"
  printf '%s\n' "$bad"
  exit 1
fi
echo "no tracked path has a part starting with '-'"
# Screenshots and recordings belong in docs/ (or tests/ as fixtures): one at the top or among
# the samples was left by a run, and the package would ship it. So is a tape beside the fare
# data of the samples, whose announcements are in samples/tape.
stray=$(git -c safe.directory='*' -C "$src" ls-files |
  grep -E '^[^/]+\.(png|jpg|webm|mp4)$|^samples/[^/]+\.(png|jpg|webm|mp4)$|^samples/[^/]*tp\.csv$')
if [ -n "$stray" ]; then
  echo "files left by a run:"
  printf '%s\n' "$stray"
  exit 1
fi
echo "no screenshot or recording outside docs/ and tests/"
