#!/usr/bin/env bash
# A private MariaDB server for the tests: own data dir, socket and loopback
# port, utf8mb4 defaults. Nothing of the system's own server is touched.
#
#   scripts/local-mariadb.sh start DIR   starts it and writes DIR/env (source it)
#   scripts/local-mariadb.sh stop DIR    stops it
#
# DIR/env exports TABULIFT_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD (a user with
# every right), _LIMITED_USER, _LIMITED_PASSWORD (no CREATE right), _SOCKET, and
# _NONSTRICT_USER, _NONSTRICT_PASSWORD (a user whose sessions start with an
# empty sql_mode; it has no rights until a test grants some), and
# _LATIN1_USER, _LATIN1_PASSWORD (a user whose sessions start with latin1 as
# the server's character set, as on many older servers; no rights either).
set -euo pipefail

cmd=${1:?start or stop}
dir=$(mkdir -p "${2:?data folder}" && cd "$2" && pwd)
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

find_bin() { command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || true; }

stop_server() {
  if [ -f "$pidfile" ]; then
    local pid; pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  fi
}

free_port() {
  local p
  for p in $(seq 33306 33406); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  echo "no free port in 33306-33406" >&2; return 1
}

case "$cmd" in
  stop) stop_server; exit 0 ;;
  start) ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

stop_server
mariadbd=$(find_bin mariadbd); [ -n "$mariadbd" ] || mariadbd=$(find_bin mysqld)
installdb=$(find_bin mariadb-install-db); [ -n "$installdb" ] || installdb=$(find_bin mysql_install_db)
[ -n "$mariadbd" ] && [ -n "$installdb" ] || { echo "mariadb-server is not installed" >&2; exit 1; }

user_opt=()
[ "$(id -u)" -eq 0 ] && user_opt=(--user=root)

rm -rf "$dir/data"
"$installdb" --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
  || { cat "$dir/install.log" >&2; exit 1; }

port=$(free_port)
"$mariadbd" --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$sock" \
  --pid-file="$pidfile" --port="$port" --bind-address=127.0.0.1 \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
  --skip-name-resolve --innodb-buffer-pool-size=128M --innodb-log-file-size=64M \
  --innodb-flush-log-at-trx-commit=1 --local-infile=1 \
  --log-error="$dir/error.log" >/dev/null 2>&1 &

for _ in $(seq 1 300); do
  [ -S "$sock" ] && mariadb --no-defaults -uroot --socket="$sock" -e 'select 1' >/dev/null 2>&1 && break
  sleep 0.1
done
mariadb --no-defaults -uroot --socket="$sock" -e 'select 1' >/dev/null 2>&1 \
  || { echo "private MariaDB did not start:" >&2; tail -20 "$dir/error.log" >&2; exit 1; }

password="tabulift-test-$RANDOM$RANDOM"
limited_password="limited-$RANDOM$RANDOM"
nonstrict_password="nonstrict-$RANDOM$RANDOM"
latin1_password="latin1-$RANDOM$RANDOM"
mariadb --no-defaults -uroot --socket="$sock" <<SQL
CREATE USER 'tabulift'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'tabulift'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'tabulift'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'tabulift'@'localhost' WITH GRANT OPTION;
CREATE USER 'limited'@'127.0.0.1' IDENTIFIED BY '$limited_password';
CREATE USER 'limited'@'localhost' IDENTIFIED BY '$limited_password';
GRANT SELECT, INSERT ON \`limited_db\`.* TO 'limited'@'127.0.0.1';
GRANT SELECT, INSERT ON \`limited_db\`.* TO 'limited'@'localhost';
CREATE DATABASE \`limited_db\`;
CREATE USER 'nonstrict'@'127.0.0.1' IDENTIFIED BY '$nonstrict_password';
CREATE USER 'nonstrict'@'localhost' IDENTIFIED BY '$nonstrict_password';
CREATE USER 'latin1'@'127.0.0.1' IDENTIFIED BY '$latin1_password';
CREATE USER 'latin1'@'localhost' IDENTIFIED BY '$latin1_password';
-- init_connect runs only for users without the admin rights.
SET GLOBAL init_connect = 'SET sql_mode = IF(SUBSTRING_INDEX(USER(), ''@'', 1) = ''nonstrict'', '''', @@sql_mode), character_set_server = IF(SUBSTRING_INDEX(USER(), ''@'', 1) = ''latin1'', ''latin1'', @@character_set_server), collation_server = IF(SUBSTRING_INDEX(USER(), ''@'', 1) = ''latin1'', ''latin1_swedish_ci'', @@collation_server)';
SQL

cat >"$dir/env" <<ENV
export TABULIFT_TEST_MYSQL_HOST=127.0.0.1
export TABULIFT_TEST_MYSQL_PORT=$port
export TABULIFT_TEST_MYSQL_SOCKET=$sock
export TABULIFT_TEST_MYSQL_USER=tabulift
export TABULIFT_TEST_MYSQL_PASSWORD=$password
export TABULIFT_TEST_MYSQL_LIMITED_USER=limited
export TABULIFT_TEST_MYSQL_LIMITED_PASSWORD=$limited_password
export TABULIFT_TEST_MYSQL_NONSTRICT_USER=nonstrict
export TABULIFT_TEST_MYSQL_NONSTRICT_PASSWORD=$nonstrict_password
export TABULIFT_TEST_MYSQL_LATIN1_USER=latin1
export TABULIFT_TEST_MYSQL_LATIN1_PASSWORD=$latin1_password
ENV
echo "private MariaDB on 127.0.0.1:$port (socket $sock)" >&2
