#!/usr/bin/env bash
# check_includes.sh SRC_DIR
# Qt headers only under wizard/, MariaDB client headers only under
# mysql/server/. Each pattern must also match somewhere in its own folder, so
# a pattern that stopped matching anything fails instead of passing.
set -uo pipefail
src=${1:?source folder}
cd "$src" || exit 1
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt[A-Za-z]*/)?(Q[A-Z][A-Za-z]*|q[a-z0-9_]+\.h)[>"]'
client='^[[:space:]]*#[[:space:]]*include[[:space:]]*(<mysql/|[<"](mysql|mysqld_error|mysql_com|mysql_version|errmsg|ma_[a-z_]+|mariadb_[a-z_]+)\.h[>"]|[<"]mariadb/)'
status=0

check() {
  local what=$1 pattern=$2 home=$3
  local outside
  outside=$(grep -rnE --include='*.h' --include='*.cpp' -- "$pattern" . | grep -v "^\./$home/")
  if [ -n "$outside" ]; then
    echo "$what included outside $home/:"; echo "$outside"; status=1
  fi
  if ! grep -rqE --include='*.h' --include='*.cpp' -- "$pattern" "$home"; then
    echo "no $what include found even in $home/: the pattern no longer matches"; status=1
  fi
}

check "Qt" "$qt" wizard
check "MariaDB client" "$client" mysql/server
((status == 0)) && echo "Qt only in wizard/, the MariaDB client only in mysql/server/"
exit $status
