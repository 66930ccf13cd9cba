#!/bin/sh
# The sysfs LED plugin end to end: the demo chassis through lumivar-sim with the plugin on a
# fake LED-class tree (built by the plugin's fake-led-tree.sh), first up to the start, then
# the whole demo with its links going down; after each run the tree's files must show what
# the LEDs show.
#
# Usage: sysfs-demo.sh SIM PLUGINDIR SOURCEDIR WORKDIR
set -u
sim=$1
plugins=$2
src=$3
work=$4
demo=$src/examples/demo-chassis.lsim

rm -rf "$work" && mkdir -p "$work" || exit 1
sh "$src/platform/plugins/sysfs/fake-led-tree.sh" "$work/leds" -c "$demo" || exit 1
# Plugin directories must not be writable by others: a copy of the plugin in a folder of ours.
mkdir -m 755 "$work/plugins" && cp "$plugins/libSysfsLedPlugin.so" "$work/plugins/" || exit 1

failed=0
run() {
  LUMIVAR_SYSFS_LED_ROOT=$work/leds LUMIVAR_SYSFS_LED_READBACK=0 \
    "$sim" --plugins "$work/plugins" "$1" > "$work/out" 2> "$work/err"
  status=$?
  if [ $status != 0 ]; then
    echo "lumivar-sim $1 exited with $status"
    cat "$work/out" "$work/err"
    failed=1
  fi
  if ! grep -q "loaded LED plugin SysfsLedPlugin" "$work/out"; then
    echo "lumivar-sim $1 did not load the plugin"
    failed=1
  fi
  if grep "^SysfsLed/" "$work/err"; then
    echo "the plugin reported a fault (above)"
    failed=1
  fi
}
# expect LED GREEN RED YELLOW: the brightness of each of the LED's three devices.
expect() {
  name=$(printf '%s' "$1" | tr '/' '_' | tr '[:upper:]' '[:lower:]')
  seen=
  for colour in green red yellow; do
    seen="$seen $(cat "$work/leds/$name:$colour:status/brightness")"
  done
  if [ "$seen" != " $2 $3 $4" ]; then
    echo "$1: green red yellow are$seen, expected $2 $3 $4"
    failed=1
  fi
}

sed '/^start/q' "$demo" > "$work/until-start.lsim"
run "$work/until-start.lsim"
expect Ethernet3/2 255 0 0   # link up
expect Ethernet4/7 0 0 255   # link down
expect Ethernet4/8 0 0 255   # disabled
expect FanTray2 255 0 0
expect Status1 255 0 0
expect Active2 0 0 0

# The same tree again: the plugin takes over what the devices show.
run "$demo"
expect Ethernet3/2 0 0 255   # the cable pulled
expect Ethernet3/3 0 0 0     # down, configured dark
expect Ethernet4/7 255 0 0   # the far end came up
expect Ethernet3/1 0 0 255   # shut down
expect Ethernet4/2 255 0 0   # up again once the beacon is gone
expect FanTray2 255 0 0      # repaired
expect Linecard4 255 0 0
exit $failed
