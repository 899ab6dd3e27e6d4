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
#
# The server also speaks TLS with a throwaway certificate authority made here:
# _TLS_CA (the CA that signed the server's certificate, which names only the
# address 127.0.0.1), _TLS_OTHER_CA (a CA that signed nothing of this server),
# _TLS_CLIENT_CERT and _TLS_CLIENT_KEY (a client certificate of the first CA),
# _X509_USER, _X509_PASSWORD (an account that REQUIRE X509) and _SSL_USER,
# _SSL_PASSWORD (an account that REQUIRE SSL). Both have every right.
# _PLAIN_PORT is a second, bare server on loopback without TLS and without
# grant tables (any user and password get in), for what a client does when
# the server offers no encryption; it starts beside the first, in its
# shadow (about two seconds).
set -euo pipefail

cmd=${1:?start or stop}
dir=$(mkdir -p "${2:?data folder}" && cd "$2" && pwd)
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

find_bin() { command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || true; }

plain_pidfile="$dir/plain/mysqld.pid"

stop_one() {
  if [ -f "$1" ]; then
    local pid; pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$1"
  fi
}

stop_server() {
  stop_one "$pidfile"
  stop_one "$plain_pidfile"
}

# A port nobody listens on, other than $1.
free_port() {
  local p
  for p in $(seq 33306 33406); do
    [ "$p" = "${1:-}" ] && continue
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

# EC keys: a few milliseconds each, where RSA would cost most of a second.
make_certificates() {
  local tls="$dir/tls" ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  rm -rf "$tls"; mkdir -p "$tls"
  local name
  for name in ca other-ca; do
    openssl req -x509 "${ec[@]}" -days 30 -subj "/CN=Tabulift test $name" \
      -keyout "$tls/$name-key.pem" -out "$tls/$name.pem" 2>/dev/null
  done
  printf 'subjectAltName=IP:127.0.0.1\n' >"$tls/server.ext"
  printf 'extendedKeyUsage=clientAuth\n' >"$tls/client.ext"
  for name in server client; do
    openssl req -new "${ec[@]}" -subj "/CN=tabulift-test-$name" \
      -keyout "$tls/$name-key.pem" -out "$tls/$name.csr" 2>/dev/null
    openssl x509 -req -in "$tls/$name.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" -CAcreateserial \
      -days 30 -extfile "$tls/$name.ext" -out "$tls/$name.pem" 2>/dev/null
  done
  chmod 600 "$tls"/*-key.pem
}
command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 1; }
make_certificates

rm -rf "$dir/data"
"$installdb" --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
  || { cat "$dir/install.log" >&2; exit 1; }

# A port found free may be taken by another private server before ours binds
# it; then ours gives up at once and the next free port is tried.
start_plain() {
  rm -rf "$dir/plain"; mkdir -p "$dir/plain/data"
  "$mariadbd" --no-defaults "${user_opt[@]}" --datadir="$dir/plain/data" --socket="$dir/plain/mysqld.sock" \
    --pid-file="$plain_pidfile" --port="$1" --bind-address=127.0.0.1 --skip-grant-tables --skip-ssl \
    --innodb-buffer-pool-size=16M --innodb-log-file-size=8M --log-error="$dir/plain/error.log" >/dev/null 2>&1 &
}
start_main() {
  rm -f "$dir/error.log"
  "$mariadbd" --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$sock" \
    --pid-file="$pidfile" --port="$1" --bind-address=127.0.0.1 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --skip-name-resolve --innodb-buffer-pool-size=128M --innodb-log-file-size=64M \
    --innodb-flush-log-at-trx-commit=1 --local-infile=1 \
    --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server-key.pem" \
    --log-error="$dir/error.log" >/dev/null 2>&1 &
}
# up PID CLIENT-ARGS...: waits until the server answers; false once it has died.
up() {
  local pid=$1; shift
  for _ in $(seq 1 300); do
    mariadb --no-defaults -uroot "$@" -e 'select 1' >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
failed() { echo "$1" >&2; tail -20 "$2" >&2; stop_server; exit 1; }

port=$(free_port)
plain_port=$(free_port "$port")
start_plain "$plain_port"; plain_pid=$!
start_main "$port"; main_pid=$!
for attempt in 1 2 3 4 5; do
  up "$main_pid" --socket="$sock" && break
  grep -q "Address already in use" "$dir/error.log" 2>/dev/null && [ "$attempt" -lt 5 ] \
    || failed "private MariaDB did not start:" "$dir/error.log"
  port=$(free_port "$plain_port")
  start_main "$port"; main_pid=$!
done
for attempt in 1 2 3 4 5; do
  up "$plain_pid" -h127.0.0.1 -P"$plain_port" && break
  grep -q "Address already in use" "$dir/plain/error.log" 2>/dev/null && [ "$attempt" -lt 5 ] \
    || failed "the plain-text MariaDB did not start:" "$dir/plain/error.log"
  plain_port=$(free_port "$port")
  start_plain "$plain_port"; plain_pid=$!
done

password="tabulift-test-$RANDOM$RANDOM"
limited_password="limited-$RANDOM$RANDOM"
nonstrict_password="nonstrict-$RANDOM$RANDOM"
latin1_password="latin1-$RANDOM$RANDOM"
x509_password="x509-$RANDOM$RANDOM"
ssl_password="ssl-$RANDOM$RANDOM"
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
CREATE USER 'x509'@'127.0.0.1' IDENTIFIED BY '$x509_password' REQUIRE X509;
GRANT ALL PRIVILEGES ON *.* TO 'x509'@'127.0.0.1';
CREATE USER 'ssl'@'127.0.0.1' IDENTIFIED BY '$ssl_password' REQUIRE SSL;
GRANT ALL PRIVILEGES ON *.* TO 'ssl'@'127.0.0.1';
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
export TABULIFT_TEST_MYSQL_TLS_CA=$dir/tls/ca.pem
export TABULIFT_TEST_MYSQL_TLS_OTHER_CA=$dir/tls/other-ca.pem
export TABULIFT_TEST_MYSQL_TLS_CLIENT_CERT=$dir/tls/client.pem
export TABULIFT_TEST_MYSQL_TLS_CLIENT_KEY=$dir/tls/client-key.pem
export TABULIFT_TEST_MYSQL_X509_USER=x509
export TABULIFT_TEST_MYSQL_X509_PASSWORD=$x509_password
export TABULIFT_TEST_MYSQL_SSL_USER=ssl
export TABULIFT_TEST_MYSQL_SSL_PASSWORD=$ssl_password
export TABULIFT_TEST_MYSQL_PLAIN_PORT=$plain_port
ENV
echo "private MariaDB on 127.0.0.1:$port (socket $sock)" >&2
