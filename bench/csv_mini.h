/* The benchmark CSV read into memory, so the timed loops only insert.
   Comma separated, double-quoted fields with "" inside, CR LF or LF rows.
   Enough for bench/generate_csv.py's file; not a general reader. */
#ifndef TABULIFT_BENCH_CSV_MINI_H
#define TABULIFT_BENCH_CSV_MINI_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each cell points into text, where every field's unquoted bytes are followed by a NUL; lengths
   gives each field's byte count without that NUL, so a field may be found and copied without
   strlen. */
typedef struct {
  char** cells;      /* rows * cols pointers into text, NUL-terminated */
  size_t* lengths;   /* rows * cols */
  size_t rows, cols; /* the header row is not counted */
  char* text;
} csv_mini;

/* Reads the whole file, then parses it in one pass, writing fields into out->text; returns 0, or
   -1 if the file can't be read or a data row hasn't exactly cols fields. */
static int csv_mini_load(const char* path, size_t cols, csv_mini* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* in = (char*)malloc((size_t)size + 1);
  if (fread(in, 1, (size_t)size, f) != (size_t)size) {
    fclose(f);
    free(in);
    return -1;
  }
  fclose(f);
  in[size] = '\0';

  size_t capacity = 1024;
  out->cells = (char**)malloc(capacity * cols * sizeof(char*));
  out->lengths = (size_t*)malloc(capacity * cols * sizeof(size_t));
  /* Unquoting only shrinks a field, and each NUL takes the place of a separator, a line end or a
     quote, so size + 1 bytes hold every field; the extra byte covers a last field with no line
     end. */
  out->text = (char*)malloc((size_t)size + 1);
  out->cols = cols;
  out->rows = 0;

  const char* p = in;
  const char* end = in + size;
  char* w = out->text;
  long line = 0;
  while (p < end) {
    size_t col = 0;
    char* rowCells[64];
    size_t rowLengths[64];
    for (;;) {
      char* start = w;
      if (*p == '"') {
        ++p;
        while (p < end) {
          if (*p == '"') {
            /* A doubled quote inside a quoted field stands for one quote: "a""b" is stored as a"b
               with length 3. */
            if (p + 1 < end && p[1] == '"') {
              *w++ = '"';
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          *w++ = *p++;
        }
      } else {
        while (p < end && *p != ',' && *p != '\r' && *p != '\n') *w++ = *p++;
      }
      /* Fields past the 64th are not stored, but col still counts them, so a row longer than cols
         fails the check below. */
      if (col < 64) {
        rowCells[col] = start;
        rowLengths[col] = (size_t)(w - start);
      }
      *w++ = '\0';
      ++col;
      if (p < end && *p == ',') {
        ++p;
        continue;
      }
      /* A row ends at LF, CR LF or a lone CR. */
      if (p < end && *p == '\r') ++p;
      if (p < end && *p == '\n') ++p;
      break;
    }
    /* The header row is parsed like any other and its text stays in out->text, but it is not added
       to cells. */
    if (line++ == 0) continue; /* header */
    if (col != cols) {
      /* line is already incremented and counts the header, so the first data row is reported as
         row 2. */
      fprintf(stderr, "row %ld has %zu fields\n", line, col);
      return -1;
    }
    /* Capacity starts at 1024 rows and doubles each time it fills: 1024, 2048, 4096. */
    if (out->rows == capacity) {
      capacity *= 2;
      out->cells = (char**)realloc(out->cells, capacity * cols * sizeof(char*));
      out->lengths = (size_t*)realloc(out->lengths, capacity * cols * sizeof(size_t));
    }
    memcpy(out->cells + out->rows * cols, rowCells, cols * sizeof(char*));
    memcpy(out->lengths + out->rows * cols, rowLengths, cols * sizeof(size_t));
    ++out->rows;
  }
  /* Only the raw input is freed; cells point into out->text, which the caller keeps. */
  free(in);
  return 0;
}

#endif
