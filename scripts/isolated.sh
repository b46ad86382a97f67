#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# the simulators the tests start on 127.0.0.N answer nobody else and nothing
# else on the machine answers the tests. Without namespaces (no privilege),
# the command runs as it is.
set -euo pipefail
for flags in -n -rn; do
  if unshare $flags true 2>/dev/null; then
    exec unshare $flags sh -c 'ip link set lo up && exec "$@"' sh "$@"
  fi
done
exec "$@"
