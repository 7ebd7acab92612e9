#!/usr/bin/env bash
# with_hosts.sh COMMAND...: runs COMMAND in a mount namespace of its own where
# /etc/hosts is a private file naming the test addresses and /etc/resolv.conf is
# empty, so host-name lookups answer from that file and ask no name server.
# Meant for inside tools/ns.sh (root, network namespace with only loopback).
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/hosts" <<'HOSTS'
127.0.0.1 localhost
10.1.2.3 router.test
10.9.8.7 long-name-segment-00-abcdefghijklmnopqrstuvwxyz0123456789.long-name-segment-01-abcdefghijklmnopqrstuvwxyz0123456789.long-name-segment-02-abcdefghijklmnopqrstuvwxyz0123456789.long-name-segment-03-abcdefghijklmnopqrstuvwxyz0123456789.long-name-segment
HOSTS
: >"$dir/resolv.conf"
unshare -m -- bash -c '
  mount --make-rprivate /
  mount --bind "$1" /etc/hosts
  mount --bind "$2" /etc/resolv.conf
  shift 2
  exec "$@"' bash "$dir/hosts" "$dir/resolv.conf" "$@"
