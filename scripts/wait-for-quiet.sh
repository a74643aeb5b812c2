#!/usr/bin/env bash
# Waits until fewer than $1 tasks are runnable on the machine now: the median of eleven readings
# of /proc/loadavg's running tasks, a fifth of a second apart. The one-minute load average that
# ctest's --test-load reads goes on counting for a minute the work that has just ended.
set -euo pipefail
limit=$1
said=
while :; do
  readings=()
  for _ in {1..11}; do
    read -r _ _ _ tasks _ </proc/loadavg
    readings+=("${tasks%/*}")
    sleep 0.2
  done
  # The reading shell is one of the runnable tasks.
  busy=$(( $(printf '%s\n' "${readings[@]}" | sort -n | sed -n 6p) - 1 ))
  (( busy >= limit )) || exit 0
  [ -n "$said" ] || echo "waiting until fewer than $limit tasks are runnable (now $busy)"
  said=yes
  sleep 2
done
