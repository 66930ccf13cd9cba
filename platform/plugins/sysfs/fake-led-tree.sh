#!/bin/sh
# Builds a fake LED-class tree to run the sysfs LED plugin without LEDs: for every LED name,
# devices green, red and yellow by the kernel naming convention (Ethernet3/1 ->
# ethernet3_1:green:status ...), each a folder of plain files: max_brightness 255,
# brightness 0, trigger "[none] timer".
#
#   fake-led-tree.sh DIR [-c SCRIPT.lsim] [LED...]
#
# -c takes the LED names from the "led" lines of a lumivar-sim script. DIR is created if it
# is missing; devices already in it are made anew.
#
# Plain files have no kernel behind them: delay_on and delay_off are there from the start
# (the kernel makes them when "timer" is written), the trigger file holds the name last
# written, and writing brightness 0 leaves the trigger file as it is.
set -eu

usage() {
  echo "usage: $0 DIR [-c SCRIPT.lsim] [LED...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
dir=$1
shift
leds=
while [ $# -gt 0 ]; do
  case $1 in
    -c)
      [ $# -ge 2 ] || usage
      [ -r "$2" ] || { echo "$0: cannot read $2" >&2; exit 2; }
      leds="$leds $(sed -n -e 's/#.*//' -e 's/^led[[:space:]]//p' "$2")"
      shift 2
      ;;
    -*) usage ;;
    *)
      leds="$leds $1"
      shift
      ;;
  esac
done

mkdir -p "$dir"
for led in $leds; do
  # The device name: '/' written as '_', lower case.
  name=$(printf '%s' "$led" | tr '/' '_' | tr '[:upper:]' '[:lower:]')
  for colour in green red yellow; do
    device="$dir/$name:$colour:status"
    rm -rf "$device"
    mkdir "$device"
    echo 255 > "$device/max_brightness"
    echo 0 > "$device/brightness"
    echo "[none] timer" > "$device/trigger"
    echo 500 > "$device/delay_on"
    echo 500 > "$device/delay_off"
  done
done
