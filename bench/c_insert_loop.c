/* The floor for a row-by-row load: one prepared INSERT per row, autocommit,
   values bound in the binary protocol, nothing else. Reads the benchmark CSV
   (id, amount, label, created, note) into memory first; times the loop only.
     c_insert_loop CSV HOST PORT USER DATABASE TABLE   (password: TABULIFT_PASSWORD) */
#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "csv_mini.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s CSV HOST PORT USER DATABASE TABLE\n", argv[0]);
    return 2;
  }
  csv_mini csv;
  if (csv_mini_load(argv[1], 5, &csv) != 0) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const char* password = getenv("TABULIFT_PASSWORD");

  MYSQL* m = mysql_init(NULL);
  unsigned tcp = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(m, argv[2], argv[4], password ? password : "", argv[5], (unsigned)atoi(argv[3]), NULL, 0)) {
    fprintf(stderr, "%s\n", mysql_error(m));
    return 1;
  }
  char sql[512];
  snprintf(sql, sizeof sql, "INSERT INTO `%s` (id, amount, label, created, note) VALUES (?, ?, ?, ?, ?)", argv[6]);
  MYSQL_STMT* st = mysql_stmt_init(m);
  if (mysql_stmt_prepare(st, sql, strlen(sql)) != 0) {
    fprintf(stderr, "%s\n", mysql_stmt_error(st));
    return 1;
  }

  long long id;
  double amount;
  MYSQL_TIME created;
  unsigned long labelLength, noteLength;
  MYSQL_BIND b[5];
  const double start = now();
  for (size_t r = 0; r < csv.rows; ++r) {
    char** cell = csv.cells + r * 5;
    size_t* len = csv.lengths + r * 5;
    memset(b, 0, sizeof b);
    memset(&created, 0, sizeof created);
    id = strtoll(cell[0], NULL, 10);
    amount = strtod(cell[1], NULL);
    sscanf(cell[3], "%u-%u-%u %u:%u:%u", &created.year, &created.month, &created.day, &created.hour, &created.minute,
           &created.second);
    created.time_type = MYSQL_TIMESTAMP_DATETIME;
    labelLength = (unsigned long)len[2];
    noteLength = (unsigned long)len[4];
    b[0].buffer_type = MYSQL_TYPE_LONGLONG;
    b[0].buffer = &id;
    b[1].buffer_type = MYSQL_TYPE_DOUBLE;
    b[1].buffer = &amount;
    b[2].buffer_type = MYSQL_TYPE_STRING;
    b[2].buffer = cell[2];
    b[2].length = &labelLength;
    b[3].buffer_type = MYSQL_TYPE_DATETIME;
    b[3].buffer = &created;
    if (noteLength == 0) {
      b[4].buffer_type = MYSQL_TYPE_NULL;
    } else {
      b[4].buffer_type = MYSQL_TYPE_STRING;
      b[4].buffer = cell[4];
      b[4].length = &noteLength;
    }
    if (mysql_stmt_bind_param(st, b) != 0 || mysql_stmt_execute(st) != 0) {
      fprintf(stderr, "row %zu: %s\n", r + 1, mysql_stmt_error(st));
      return 1;
    }
  }
  const double seconds = now() - start;
  printf("%zu rows in %.2f s (%.0f rows/s)\n", csv.rows, seconds, (double)csv.rows / seconds);
  mysql_stmt_close(st);
  mysql_close(m);
  return 0;
}
