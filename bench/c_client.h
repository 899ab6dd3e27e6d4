/* What the bare C clients of the benchmarks share: their arguments, the
   benchmark CSV in memory, the connection and the clock.
     PROGRAM CSV HOST PORT USER DATABASE TABLE   (password: TABULIFT_PASSWORD) */
#ifndef TABULIFT_BENCH_C_CLIENT_H
#define TABULIFT_BENCH_C_CLIENT_H

#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "csv_mini.h"

static double c_client_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Reads the CSV and connects; NULL after saying why. */
static MYSQL* c_client_open(int argc, char** argv, csv_mini* csv) {
  if (argc != 7) {
    fprintf(stderr, "usage: %s CSV HOST PORT USER DATABASE TABLE\n", argv[0]);
    return NULL;
  }
  if (csv_mini_load(argv[1], 5, csv) != 0) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return NULL;
  }
  const char* password = getenv("TABULIFT_PASSWORD");
  MYSQL* m = mysql_init(NULL);
  unsigned tcp = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(m, argv[2], argv[4], password ? password : "", argv[5], (unsigned)atoi(argv[3]), NULL, 0)) {
    fprintf(stderr, "%s\n", mysql_error(m));
    return NULL;
  }
  return m;
}

/* The INSERT of the benchmark's five columns into TABLE, prepared; NULL after
   saying why. */
static MYSQL_STMT* c_client_insert(MYSQL* m, const char* table) {
  char sql[512];
  snprintf(sql, sizeof sql, "INSERT INTO `%s` (id, amount, label, created, note) VALUES (?, ?, ?, ?, ?)", table);
  MYSQL_STMT* st = mysql_stmt_init(m);
  if (mysql_stmt_prepare(st, sql, strlen(sql)) != 0) {
    fprintf(stderr, "%s\n", mysql_stmt_error(st));
    return NULL;
  }
  return st;
}

#endif
