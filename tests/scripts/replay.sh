#!/bin/sh
# A recorded session replays to the same show: runs replay/session.lsim, which records itself
# into recorded.lsim part way and ends with show --json, then runs recorded.lsim on its own
# followed by show --json, and compares the two closing shows.
# Usage: replay.sh SIM SRCDIR WORKDIR
set -u
sim=$1
src=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$src/replay/session.lsim" "$src/replay/show.lsim" . || exit 1
"$sim" session.lsim > session.out 2> session.err || { cat session.err; exit 1; }
[ -s recorded.lsim ] || { echo "session.lsim recorded nothing"; exit 1; }
"$sim" recorded.lsim show.lsim > replay.out 2> replay.err || { cat replay.err; exit 1; }
# The session's last show is its last lines: as many as the replay printed.
lines=$(wc -l < replay.out)
tail -n "$lines" session.out > session.last
if ! diff -u session.last replay.out; then
  echo "the replay shows something else (- session, + replay); recorded.lsim:"
  cat recorded.lsim
  exit 1
fi
if grep -q '^\(show\|expect\|explain\|record\)' recorded.lsim; then
  echo "recorded.lsim holds a reading command:"
  cat recorded.lsim
  exit 1
fi
