// What LOAD DATA LOCAL would give fast mode as its transport, fed by the
// client's local-infile handler from rows in memory (never a file the server
// names): the benchmark CSV's rows, typed as tabulift_load_bench types them,
// written as LOAD DATA text (tab-separated, backslash escapes, \N for NULL,
// doubles with 17 digits) one commit of ROWS_PER_COMMIT rows per statement,
// over one connection. Only the load is timed.
//   infile_handler_bench CSV HOST PORT USER DATABASE TABLE [ROWS_PER_COMMIT]
// Password: TABULIFT_PASSWORD.
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include "csv_mini.h"
}

namespace {

struct Row {
  long long id;
  double amount;
  std::string label, created, note;
  bool noteNull;
};

struct Feed {
  const std::string* text = nullptr;
  size_t at = 0;
};

int Init(void** ptr, const char*, void* userdata) {
  auto* feed = static_cast<Feed*>(userdata);
  feed->at = 0;
  *ptr = feed;
  return 0;
}
int Read(void* ptr, char* buf, unsigned int length) {
  auto* feed = static_cast<Feed*>(ptr);
  const size_t n = std::min<size_t>(length, feed->text->size() - feed->at);
  std::memcpy(buf, feed->text->data() + feed->at, n);
  feed->at += n;
  return static_cast<int>(n);
}
void End(void*) {}
int Error(void*, char* msg, unsigned int len) {
  std::snprintf(msg, len, "feed failed");
  return 1;
}

void Escaped(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s CSV HOST PORT USER DATABASE TABLE [ROWS_PER_COMMIT]\n", argv[0]);
    return 2;
  }
  const size_t perCommit = argc > 7 ? std::strtoul(argv[7], nullptr, 10) : 10000;
  csv_mini csv;
  if (csv_mini_load(argv[1], 5, &csv) != 0) return 1;
  std::vector<Row> rows(csv.rows);
  for (size_t r = 0; r < csv.rows; ++r) {
    char** cell = csv.cells + r * 5;
    rows[r] = {std::strtoll(cell[0], nullptr, 10), std::strtod(cell[1], nullptr), cell[2], cell[3], cell[4],
               csv.lengths[r * 5 + 4] == 0};
  }

  MYSQL* m = mysql_init(nullptr);
  unsigned int on = 1;
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &on);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const char* password = std::getenv("TABULIFT_PASSWORD");
  if (!mysql_real_connect(m, argv[2], argv[4], password ? password : "", argv[5], std::atoi(argv[3]), nullptr, 0)) {
    std::fprintf(stderr, "%s\n", mysql_error(m));
    return 1;
  }
  Feed feed;
  mysql_set_local_infile_handler(m, Init, Read, End, Error, &feed);
  mysql_autocommit(m, 0);
  const std::string load = std::string("LOAD DATA LOCAL INFILE 'rows' INTO TABLE `") + argv[6] +
                           "` CHARACTER SET utf8mb4 (id, amount, label, created, note)";

  const auto start = std::chrono::steady_clock::now();
  std::string text;
  char number[64];
  for (size_t first = 0; first < rows.size(); first += perCommit) {
    text.clear();
    for (size_t r = first; r < std::min(rows.size(), first + perCommit); ++r) {
      const Row& row = rows[r];
      text += std::to_string(row.id);
      text += '\t';
      std::snprintf(number, sizeof number, "%.17g", row.amount);
      text += number;
      text += '\t';
      Escaped(text, row.label);
      text += '\t';
      text += row.created;
      text += '\t';
      if (row.noteNull)
        text += "\\N";
      else
        Escaped(text, row.note);
      text += '\n';
    }
    feed.text = &text;
    if (mysql_real_query(m, load.data(), load.size()) != 0 || mysql_commit(m) != 0) {
      std::fprintf(stderr, "%u %s\n", mysql_errno(m), mysql_error(m));
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu rows in %.2f s (%.0f rows/s)\n", rows.size(), seconds, rows.size() / seconds);
  mysql_close(m);
  return 0;
}
