/* The floor for fast mode's transport on one connection: the prepared INSERT
   executed with arrays of 5,000 rows bound in the binary protocol and a
   COMMIT every 10,000 rows, as fast mode sends them, with nothing else (no
   savepoints, no warning checks, no reading beside). Values are converted
   before the clock starts; times the executes and commits only.
     c_array_insert CSV HOST PORT USER DATABASE TABLE   (password: TABULIFT_PASSWORD) */
#include <string.h>

#include "c_client.h"

enum { kRowsPerStatement = 5000, kRowsPerCommit = 10000 };

int main(int argc, char** argv) {
  csv_mini csv;
  MYSQL* m = c_client_open(argc, argv, &csv);
  if (!m) return 1;
  const size_t n = csv.rows;
  long long* ids = malloc(n * sizeof *ids);
  double* amounts = malloc(n * sizeof *amounts);
  MYSQL_TIME* times = calloc(n, sizeof *times);
  MYSQL_TIME** timeOf = malloc(n * sizeof *timeOf);
  char** labels = malloc(n * sizeof *labels);
  char** notes = malloc(n * sizeof *notes);
  unsigned long* labelLengths = malloc(n * sizeof *labelLengths);
  unsigned long* noteLengths = malloc(n * sizeof *noteLengths);
  char* noteIndicators = malloc(n);
  if (!ids || !amounts || !times || !timeOf || !labels || !notes || !labelLengths || !noteLengths || !noteIndicators) {
    fprintf(stderr, "out of memory\n");
    return 1;
  }
  for (size_t r = 0; r < n; ++r) {
    char** cell = csv.cells + r * 5;
    size_t* len = csv.lengths + r * 5;
    ids[r] = strtoll(cell[0], NULL, 10);
    amounts[r] = strtod(cell[1], NULL);
    labels[r] = cell[2];
    labelLengths[r] = (unsigned long)len[2];
    MYSQL_TIME* t = &times[r];
    sscanf(cell[3], "%u-%u-%u %u:%u:%u", &t->year, &t->month, &t->day, &t->hour, &t->minute, &t->second);
    t->time_type = MYSQL_TIMESTAMP_DATETIME;
    timeOf[r] = t;
    notes[r] = cell[4];
    noteLengths[r] = (unsigned long)len[4];
    noteIndicators[r] = len[4] == 0 ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
  }

  mysql_autocommit(m, 0);
  MYSQL_STMT* st = c_client_insert(m, argv[6]);
  if (!st) return 1;

  MYSQL_BIND b[5];
  size_t sinceCommit = 0;
  const double start = c_client_now();
  for (size_t first = 0; first < n; first += kRowsPerStatement) {
    unsigned int rows = (unsigned int)(n - first < kRowsPerStatement ? n - first : kRowsPerStatement);
    memset(b, 0, sizeof b);
    b[0].buffer_type = MYSQL_TYPE_LONGLONG;
    b[0].buffer = &ids[first];
    b[1].buffer_type = MYSQL_TYPE_DOUBLE;
    b[1].buffer = &amounts[first];
    b[2].buffer_type = MYSQL_TYPE_STRING;
    b[2].buffer = &labels[first];
    b[2].length = &labelLengths[first];
    b[3].buffer_type = MYSQL_TYPE_DATETIME;
    b[3].buffer = &timeOf[first];
    b[4].buffer_type = MYSQL_TYPE_STRING;
    b[4].buffer = &notes[first];
    b[4].length = &noteLengths[first];
    b[4].u.indicator = &noteIndicators[first];
    if (mysql_stmt_attr_set(st, STMT_ATTR_ARRAY_SIZE, &rows) != 0 || mysql_stmt_bind_param(st, b) != 0 ||
        mysql_stmt_execute(st) != 0) {
      fprintf(stderr, "rows from %zu: %s\n", first + 1, mysql_stmt_error(st));
      return 1;
    }
    sinceCommit += rows;
    if (sinceCommit >= kRowsPerCommit || first + rows == n) {
      if (mysql_commit(m) != 0) {
        fprintf(stderr, "commit: %s\n", mysql_error(m));
        return 1;
      }
      sinceCommit = 0;
    }
  }
  const double seconds = c_client_now() - start;
  printf("%zu rows in %.2f s (%.0f rows/s)\n", n, seconds, (double)n / seconds);
  mysql_stmt_close(st);
  mysql_close(m);
  return 0;
}
