#!/bin/sh
# Runs one lumivar-sim script through the real binary and checks what it did. The script says
# how, in lines that are comments to the simulator:
#   #>exit N           the exit status (default 0)
#   #>args ARGS...     command-line arguments before the scripts
#   #>scripts F...     the scripts to pass (files beside this one); default: this script;
#                      "#>scripts" alone passes none
#   #>stdin            this script is fed on standard input (and is no script argument)
#   #>terminal         the same, through a terminal (util-linux `script`; the test is skipped,
#                      status 77, without it); the terminal's output counts as standard out,
#                      and the script's own "#>" lines are not typed in
#   #>out LINE         one line of the expected standard output (all of it, in order)
#   #>err LINE         one line of the expected standard error (all of it, in order)
#   #>out-any, #>err-any   that stream is not compared
#   #>out-has TEXT     the standard output contains TEXT
#   #>xml FILE NAME... FILE is well-formed XML with a text node for each NAME;
#                      NAME[ATTR=VALUE]: that text inside an element whose ATTR is VALUE
# In ARGS and in the output, @PLUGINS@ stands for the plugin build directory.
#
# Usage: run-script.sh SIM XMLCHECK LEDPLUGINDIR SCRIPT WORKDIR [out-any]
# (out-any: do not compare the standard output, for examples whose output is for people; their
# standard error must be the closing "N expects held" line alone.)
set -u
sim=$1
xmlcheck=$2
plugins=$(dirname "$3")
script=$4
work=$5
outAny=${6:-}
here=$(dirname "$script")
name=$(basename "$script")

rm -rf "$work" && mkdir -p "$work" && cp "$script" "$work/$name" && cd "$work" || exit 1

# The text after "#>KEY " on each line of the script that has it.
directive() { sed -n -e "s/^#>$1\$//p" -e "s/^#>$1 //p" "$name"; }
has() { grep -q "^#>$1\( \|\$\)" "$name"; }

status=$(directive exit)
[ -n "$status" ] || status=0
args=$(directive args | sed "s|@PLUGINS@|$plugins|g")
if has scripts; then
  scripts=$(directive scripts)
  for s in $scripts; do
    [ "$s" = - ] || cp "$here/$s" . || exit 1
  done
elif has stdin || has terminal; then
  scripts=
else
  scripts=$name
fi
input=/dev/null
has stdin && input=$name

if has terminal; then
  if ! script -qefc true /dev/null < /dev/null > /dev/null 2>&1; then
    echo "no terminal to be had (util-linux script): skipped"
    exit 77
  fi
  # The terminal echoes what it is given: the directives stay out of it.
  grep -v '^#>' "$name" > terminal.input
  # The session keeps its history in the home folder: this test's own, not the user's.
  HOME=$PWD script -qefc "$sim $args $scripts" /dev/null < terminal.input > terminal.actual 2> err.actual
  actual=$?
  tr -d '\r' < terminal.actual > out.actual
else
  # shellcheck disable=SC2086 # word splitting of the argument lists is meant
  "$sim" $args $scripts < "$input" > out.actual 2> err.actual
  actual=$?
fi

failed=0
for stream in out err; do
  sed "s|$plugins|@PLUGINS@|g" $stream.actual > $stream.seen
  if ! has $stream-any && [ "$stream-$outAny" != out-out-any ]; then
    directive $stream > $stream.expected
    if [ "$stream-$outAny" = err-out-any ]; then
      grep -x '[0-9]* expects held' err.seen > err.expected
      [ -s err.expected ] || echo "N expects held" > err.expected
    fi
    if ! diff -u $stream.expected $stream.seen > $stream.diff; then
      echo "standard $stream differs from the expected (- expected, + seen):"
      cat $stream.diff
      failed=1
    fi
  fi
done
directive out-has > out-has.expected
while IFS= read -r text; do
  if ! grep -qF -- "$text" out.seen; then
    echo "standard out lacks: $text"
    failed=1
  fi
done < out-has.expected
if [ "$actual" != "$status" ]; then
  echo "exit status $actual, expected $status"
  echo "--- standard error:"
  cat err.seen
  failed=1
fi
directive xml > xml.expected
set -f  # NAME[ATTR=VALUE] is no file pattern
while read -r file names; do
  # shellcheck disable=SC2086
  "$xmlcheck" "$file" $names || failed=1
done < xml.expected
exit $failed
