/* The floor for a row-by-row load: one prepared INSERT per row, autocommit,
   values bound in the binary protocol, nothing else. Reads the benchmark CSV
   (id, amount, label, created, note) into memory first; times the loop only.
     c_insert_loop CSV HOST PORT USER DATABASE TABLE   (password: TABULIFT_PASSWORD) */
#include <string.h>

#include "c_client.h"

int main(int argc, char** argv) {
  csv_mini csv;
  MYSQL* m = c_client_open(argc, argv, &csv);
  if (!m) return 1;
  MYSQL_STMT* st = c_client_insert(m, argv[6]);
  if (!st) return 1;

  long long id;
  double amount;
  MYSQL_TIME created;
  unsigned long labelLength, noteLength;
  MYSQL_BIND b[5];
  const double start = c_client_now();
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
  const double seconds = c_client_now() - start;
  printf("%zu rows in %.2f s (%.0f rows/s)\n", csv.rows, seconds, (double)csv.rows / seconds);
  mysql_stmt_close(st);
  mysql_close(m);
  return 0;
}
