/* Opens a workbook with FreeXL and reads every cell of every worksheet.
 *   freexl_bench FILE */
#include <freexl.h>
#include <stdio.h>

int main(int argc, char** argv) {
  const void* handle;
  unsigned int sheets, s, rows, r;
  unsigned short cols, c;
  unsigned long cells = 0;
  FreeXL_CellValue cell;
  if (argc < 2) return 2;
  /* The handle serves each later call until freexl_close. */
  if (freexl_open(argv[1], &handle) != FREEXL_OK) {
    fprintf(stderr, "freexl_open failed\n");
    return 1;
  }
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) return 1;
  for (s = 0; s < sheets; ++s) {
    if (freexl_select_active_worksheet(handle, (unsigned short)s) != FREEXL_OK) return 1;
    /* Dimensions are those of the active worksheet, so it must be selected first. */
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return 1;
    for (r = 0; r < rows; ++r)
      for (c = 0; c < cols; ++c)
        if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK) ++cells;
  }
  freexl_close(handle);
  fprintf(stderr, "%u sheets, %lu cells\n", sheets, cells);
  return 0;
}
