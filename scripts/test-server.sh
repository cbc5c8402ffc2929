#!/usr/bin/env bash
# A private PostgreSQL server for the tests: initdb into a new temporary folder, listening only
# on a Unix socket in that folder (no TCP port), run by an unprivileged user (the server
# refuses to run as root). Logins over that socket are trusted, but for the role quillmar_pw
# (password "test-only-password"), which tests the password prompt; nobody else can reach it.
#   test-server.sh start   prints the folder, then the address of a fresh database on it
#   test-server.sh stop DIR
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL's server programs are not installed" >&2
  exit 1
fi

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/quillmar-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  chmod 700 "$dir"
  as_server_user "$bindir/initdb" -D "$dir/data" -U quillmar -A trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  as_server_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=100" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  as_server_user "$bindir/createdb" -h "$dir" -U quillmar quillmar_test
  # A second login that must give a password, for the tests of the password prompt.
  as_server_user "$bindir/psql" -h "$dir" -U quillmar -d quillmar_test -q -c \
    "CREATE ROLE quillmar_pw LOGIN PASSWORD 'test-only-password'; GRANT CREATE ON DATABASE quillmar_test TO quillmar_pw" \
    >/dev/null
  printf 'local all quillmar_pw scram-sha-256\nlocal all all trust\n' >"$dir/data/pg_hba.conf"
  as_server_user "$bindir/pg_ctl" -D "$dir/data" reload >/dev/null
  echo "$dir"
  echo "postgresql://quillmar@/quillmar_test?host=$dir"
  ;;
stop)
  dir=${2:?the folder start printed}
  as_server_user "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
*)
  echo "usage: test-server.sh start | stop DIR" >&2
  exit 2
  ;;
esac
