#!/bin/sh
# A private PostgreSQL server for the tests of the PostgreSQL store, in the folder DIR, listening
# on a Unix socket there only, run by an unprivileged user (nobody, when started as root):
#   pg_test_server.sh start DIR    initdb, start, and make the database vxic of the user vxic
#   pg_test_server.sh stop DIR     stop it and remove DIR
#   pg_test_server.sh halt DIR     stop it at once, keeping its data
#   pg_test_server.sh resume DIR   start it again on its data
# Without the server's programs it says so and does nothing: the tests then skip.
set -e
BIN=${VXIC_PG_BIN:-/usr/lib/postgresql/15/bin}
DIR=$2
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
case "$1" in
start)
  if [ ! -x "$BIN/initdb" ] || [ ! -x "$BIN/pg_ctl" ]; then
    echo "PostgreSQL server programs not found in $BIN: the PostgreSQL store tests are skipped"
    exit 0
  fi
  rm -rf "$DIR"
  mkdir -p "$DIR"
  [ "$(id -u)" = 0 ] && chown nobody "$DIR"
  as_owner "$BIN/initdb" -D "$DIR/data" -A trust -U vxic --no-sync >"$DIR/initdb.log" 2>&1
  sh "$0" resume "$DIR"
  as_owner "$BIN/createdb" -h "$DIR" -U vxic vxic
  echo "postgresql:///vxic?host=$DIR&user=vxic" >"$DIR/uri"
  ;;
resume)
  as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$DIR' -c fsync=off" start >/dev/null
  ;;
halt)
  as_owner "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null
  ;;
stop)
  if [ -f "$DIR/data/postmaster.pid" ]; then
    as_owner "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null || true
  fi
  rm -rf "$DIR"
  ;;
*)
  echo "usage: pg_test_server.sh start|stop|halt|resume DIR" >&2
  exit 64
  ;;
esac
