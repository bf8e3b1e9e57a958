#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the idle-services tests.
#   pg_cluster.sh start      installs PostgreSQL when missing (as root, with apt-get), starts a cluster in
#                            a new temporary directory on a free port of 127.0.0.1 with a database "idle"
#                            (user "idle", trust authentication), and prints "DIR PORT"
#   pg_cluster.sh stop DIR   stops it and removes the directory
# The server refuses to run as root, so as root the cluster belongs to the user nobody.
# Exit status 3: PostgreSQL is not installed and cannot be installed here.
set -euo pipefail

find_bin() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$d" ] && [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && echo "$d"
  return 0
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case "${1:-}" in
  start)
    bin=$(find_bin)
    if [ -z "$bin" ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
      # Test processes start clusters side by side: one installs, the others wait and find it there.
      exec 9>/tmp/idle-pg-install.lock
      flock 9
      bin=$(find_bin)
      if [ -z "$bin" ]; then
        echo "installing postgresql" >&2
        export DEBIAN_FRONTEND=noninteractive
        { apt-get update -qq &&
          apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends postgresql; } >&2 || true
        bin=$(find_bin)
      fi
      flock -u 9
    fi
    if [ -z "$bin" ]; then
      echo "PostgreSQL is not installed and cannot be installed here" >&2
      exit 3
    fi
    dir=$(mktemp -d /tmp/idle-pg.XXXXXX)
    chmod 0755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    # The cluster's owner may not be able to enter the caller's directory.
    cd "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U idle --auth=trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    }
    # A port nobody answers on; a race with another process is caught by pg_ctl and tried again.
    for attempt in 1 2 3 4 5 6 7 8; do
      port=$((20000 + RANDOM % 40000))
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
      if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
          -o "-p $port -k $dir -c listen_addresses=127.0.0.1" start >/dev/null 2>&1; then
        as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U idle idle >&2
        echo "$dir $port"
        exit 0
      fi
    done
    cat "$dir/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
    ;;
  stop)
    dir=${2:?usage: pg_cluster.sh stop DIR}
    cd /
    bin=$(find_bin)
    [ -n "$bin" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: pg_cluster.sh start | stop DIR" >&2
    exit 2
    ;;
esac
