// The dump layouts for real hosts: multi-row statements, transactions, table
// statements, gzip and parts. Each must load through the mariadb client, also
// in a session with NO_BACKSLASH_ESCAPES, into exactly the source's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "mysql/dump/MySqlScript.h"
#include "records/AdoType.h"
#include "records/MemoryRecordSet.h"
#include "support/LiveServer.h"
#include "support/TempFolder.h"

using namespace tabulift;
namespace fs = std::filesystem;
using test_support::CheckClient;
using test_support::ReadFile;

namespace {

// Twelve hundred rows, so a 100-row layout gives 12 statements and a 250-row layout gives 5, the
// last holding 200.
constexpr int kRows = 1200;

// Values that end a literal early when a client reads it wrongly, with line
// breaks, non-ASCII text, empty and NULL among ordinary ones.
const std::vector<std::optional<std::string>> kTexts = {"x\\'); DROP TABLE victim; #",
                                                        "C:\\data\\new",
                                                        "line one\nline two\r\n",
                                                        "Grüße, 日本語, 🎉",
                                                        "",
                                                        std::nullopt,
                                                        "say \"hi\"",
                                                        "O'Brien",
                                                        "ends in \\",
                                                        "plain"};

// Builds the source table: id counts up from 0, v cycles through the kTexts entries, and n is
// i*1.25-7. That is always a multiple of 0.25, which a double holds exactly, so later checks can
// compare with ==.
RecordSetPtr Source() {
  auto rs = std::make_shared<MemoryRecordSet>(
      std::vector<Field>{{"id", ado::Integer, {}}, {"v", ado::VarWChar, {}}, {"n", ado::Double, {}}});
  for (int i = 0; i < kRows; ++i) {
    // Row i takes text i % 10, so rows 5, 15, 25 and so on are NULL and rows 4, 14, 24 and so on
    // are empty.
    const auto& t = kTexts[static_cast<size_t>(i) % kTexts.size()];
    rs->AppendRow(
        std::vector<Value>{Value::OfInteger(i), t ? Value::OfText(*t) : Value::Null(), Value::OfDouble(i * 1.25 - 7)});
  }
  return rs;
}

// Writes the source as table T of the given database, with Create Table lines and the given
// layout. Returns the paths actually written: one file, or each part in order when the layout
// splits.
std::vector<std::string> Write(const std::string& file, const std::string& database, const DumpLayout& layout,
                               bool createDatabase) {
  MySqlScript script;
  script.ScriptFileName = file;
  script.DatabaseName = database;
  script.CreateDatabaseStatement = createDatabase;
  script.CreateTableStatement = true;
  script.Layout = layout;
  SheetMap map;
  map.Add("sheet", "T");
  RecordSetPtr rs = Source();
  // Every sheet key maps to index 0, the one record set passed.
  script.GenerateScriptFile({rs}, map, [](const std::string&) { return size_t{0}; });
  return script.FilesWritten();
}

// The text of a dump file, through gzip -dc when it is compressed.
std::string Text(const std::string& file) {
  // An uncompressed file is read as it is.
  if (!MySqlScript::Compressed(file)) return ReadFile(file);
  std::string text;
  FILE* p = ::popen(("gzip -dc " + test_support::ShellQuote(file)).c_str(), "r");
  // If gzip cannot be started the text comes back empty, and the later comparisons then fail.
  if (!p) return text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << "gzip could not read " << file;
  return text;
}

// Counts non-overlapping occurrences: the search restarts after each match, so "aa" is found twice
// in "aaaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

}  // namespace

TEST(DumpLayout, EveryLayoutLoadsThroughTheClientIntoTheSourcesRows) {
  test_support::LiveServer server;
  TABULIFT_REQUIRE_LIVE_SERVER(server);
  test_support::TempFolder dir;
  // The blank forces every statement naming the database to quote it, and the process id keeps
  // concurrent runs apart.
  const std::string db = "dump layout " + std::to_string(::getpid());
  CheckClient check(server);
  ASSERT_TRUE(check.Connected());

  struct Case {
    const char* what;
    DumpLayout layout;
    const char* file;
    bool createDatabase = true;
    std::vector<std::string> before = {};  // run in the database before the load
  };
  // Starts from a default DumpLayout and lets each case change only the fields it tests.
  auto layout = [](auto&& set) {
    DumpLayout l;
    set(l);
    return l;
  };
  const Case cases[] = {
      {"100 rows per statement", layout([](DumpLayout& l) { l.RowsPerInsert = 100; }), "rows.sql"},
      {"statements held to 4 KiB", layout([](DumpLayout& l) {
         // The row limit is far above kRows, so only the 4096-byte cap decides where a statement
         // ends.
         l.RowsPerInsert = 1 << 30;
         l.MaxStatementBytes = 4096;
       }),
       "small.sql"},
      {"transactions, one row per statement", layout([](DumpLayout& l) {
         l.Transaction = true;
         l.CommitEvery = 700;
       }),
       "txn.sql"},
      {"multi-row in transactions", layout([](DumpLayout& l) {
         l.RowsPerInsert = 250;
         l.Transaction = true;
         l.CommitEvery = 1000;
       }),
       "fast.sql"},
      {"drop table first",
       layout([](DumpLayout& l) {
         // Here the database is made beforehand, and T already exists with another shape and a
         // row. The load gives exactly kRows rows only if the dump drops T first.
         l.DropTable = true;
         l.RowsPerInsert = 200;
       }),
       "drop.sql",
       false,
       {"CREATE TABLE T (junk int)", "INSERT INTO T VALUES (1)"}},
      {"if not exists",
       layout([](DumpLayout& l) {
         // T already exists with matching columns, so the dump's Create Table must not fail on it.
         l.IfNotExists = true;
         l.RowsPerInsert = 200;
       }),
       "keep.sql",
       false,
       {"CREATE TABLE T (id int, v text, n double)"}},
      {"gzip", layout([](DumpLayout& l) { l.RowsPerInsert = 500; }), "packed.sql.gz"},
      {"parts of 12 KiB", layout([](DumpLayout& l) {
         l.RowsPerInsert = 1000;
         l.Transaction = true;
         l.CommitEvery = 400;
         // 12 << 10 is 12288 bytes per part, and this dump must need more than one part.
         l.SplitBytes = 12 << 10;
       }),
       "parts.sql"},
      {"compressed parts", layout([](DumpLayout& l) {
         l.RowsPerInsert = 50;
         // 16 << 10 is 16384 bytes per part, measured on the unpacked text.
         l.SplitBytes = 16 << 10;
       }),
       "parts.sql.gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> files = Write(dir.Path(c.file), db, c.layout, c.createDatabase);
    ASSERT_FALSE(files.empty());

    // What the files hold.
    size_t inserts = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string text = Text(files[i]);
      // Compression follows the requested name's extension, and the raw bytes must begin with the
      // gzip signature rather than SQL text.
      if (MySqlScript::Compressed(c.file)) {
        EXPECT_EQ(ReadFile(files[i]).substr(0, 2), "\x1f\x8b");
      }
      if (c.layout.SplitBytes) {
        // Parts are numbered from 1 in the order FilesWritten returns them, and no part's unpacked
        // text may exceed SplitBytes.
        EXPECT_EQ(files[i], MySqlScript::PartFileName(dir.Path(c.file), static_cast<int>(i) + 1));
        EXPECT_LE(text.size(), c.layout.SplitBytes);
      }
      // Every statement stays within its size: measured from one INSERT to the next.
      size_t at = text.find("INSERT INTO");
      while (at != std::string::npos) {
        const size_t next = text.find("INSERT INTO", at + 1);
        // The last statement of a file runs up to the session-restore line that closes the dump.
        const size_t end = next == std::string::npos ? text.find(";\r\nSET SQL_MODE", at) : next;
        if (c.layout.RowsPerInsert > 1) {
          // Only multi-row layouts promise a byte cap; the 40-byte margin allows for the text
          // between one statement's end and the next INSERT.
          EXPECT_LE(end - at, c.layout.MaxStatementBytes + 40);
        }
        at = next;
        ++inserts;
      }
      if (c.layout.Transaction) {
        // Every file commits as many transactions as it starts, so each part can be loaded on its
        // own.
        EXPECT_EQ(Count(text, "START TRANSACTION;"), Count(text, "COMMIT;"));
      }
    }
    if (c.layout.SplitBytes) {
      EXPECT_GT(files.size(), 1u);
    }
    // min keeps a huge RowsPerInsert from making the quotient zero: with 1 << 30 it becomes 1200,
    // so at least one statement is expected.
    const size_t rowsPerStatement = static_cast<size_t>(std::min(c.layout.RowsPerInsert, kRows));
    // This is the ceiling of kRows over rows per statement. Byte caps and parts can add
    // statements, so it is only a lower bound.
    EXPECT_GE(inserts, (kRows + rowsPerStatement - 1) / rowsPerStatement);
    // The count is exact only when no byte cap below 1 MiB and no part split can cut a statement
    // short, e.g. 12 statements at 100 rows.
    if (c.layout.RowsPerInsert > 1 && c.layout.MaxStatementBytes >= 1 << 20 && !c.layout.SplitBytes) {
      EXPECT_EQ(inserts, (kRows + rowsPerStatement - 1) / rowsPerStatement);
    }

    // Each case loads twice, once in a default session and once with NO_BACKSLASH_ESCAPES. The
    // database is dropped first so each load starts from nothing.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
      SCOPED_TRACE(std::string("session sql_mode '") + mode + "'");
      check.Exec("DROP DATABASE IF EXISTS " + test_support::Quoted(db));
      // A dump without Create Database needs the database made here. The case's prepared
      // statements run in it, along with a victim table that the first kTexts value would drop if
      // a literal ended early.
      if (!c.createDatabase) {
        check.Exec("CREATE DATABASE " + test_support::Quoted(db));
        CheckClient inside(server, db);
        for (const std::string& statement : c.before) inside.Exec(statement);
        inside.Exec("CREATE TABLE victim (a int)");
      }
      // Each part on its own, in order, as an import page takes them.
      for (const std::string& file : files) {
        // A compressed part is unpacked to a .txt copy beside it, and the client reads that copy.
        const std::string plain = MySqlScript::Compressed(file) ? file + ".txt" : file;
        if (plain != file) {
          std::FILE* f = std::fopen(plain.c_str(), "wb");
          const std::string text = Text(file);
          std::fwrite(text.data(), 1, text.size(), f);
          std::fclose(f);
        }
        std::string output;
        // The init command sets the session's sql_mode before the dump runs; without Create
        // Database, the database is named as the client's default.
        const std::string options = std::string(
                                        "--default-character-set=utf8mb4 --init-command=\"SET SESSION "
                                        "sql_mode='") +
                                    mode + "'\"" + (c.createDatabase ? "" : " " + test_support::ShellQuote(db));
        ASSERT_EQ(test_support::LoadThroughClient(server, plain, options, output), 0) << file << ": " << output;
      }
      CheckClient inside(server, db);
      const auto rows = inside.Rows("SELECT id, v, n FROM T ORDER BY id");
      ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
      for (int i = 0; i < kRows; ++i) {
        const auto& row = rows[static_cast<size_t>(i)];
        ASSERT_EQ(row[0], std::to_string(i));
        ASSERT_EQ(row[1], kTexts[static_cast<size_t>(i) % kTexts.size()]) << "row " << i;
        // A NULL n becomes NaN, which equals nothing and so fails. Exact equality holds because
        // every n is a multiple of 0.25, e.g. row 10 gives 5.5.
        ASSERT_EQ(std::stod(row[2].value_or("nan")), i * 1.25 - 7) << "row " << i;
      }
      if (!c.createDatabase) {
        // The victim table must still exist and be empty after the load.
        EXPECT_EQ(inside.Scalar("SELECT COUNT(*) FROM victim"), "0");
      }
    }
  }
  // Drops the last case's database so the server keeps nothing.
  check.Exec("DROP DATABASE IF EXISTS " + test_support::Quoted(db));
}

TEST(DumpLayout, TheDefaultLayoutIsTheOneRowDumpAndGzipHoldsItsExactBytes) {
  test_support::TempFolder dir;
  // A default-constructed layout must report itself as default.
  EXPECT_TRUE(DumpLayout{}.IsDefault());
  // Writes the same source twice with the default layout, plain and compressed, so their bytes can
  // be compared.
  Write(dir.Path("plain.sql"), "d", {}, true);
  const std::vector<std::string> files = Write(dir.Path("packed.sql.gz"), "d", {}, true);
  // A compressed default dump is one file under the exact name given, with no parts.
  EXPECT_EQ(files, std::vector<std::string>{dir.Path("packed.sql.gz")});
  const std::string plain = ReadFile(dir.Path("plain.sql"));
  // The default writes one INSERT per row with this exact prefix, so there are 1200 matches.
  EXPECT_EQ(Count(plain, "INSERT INTO `T` (`id`, `v`, `n`)  VALUES("), static_cast<size_t>(kRows));
  EXPECT_EQ(Text(files[0]), plain);
  // The texts repeat every ten rows, so the compressed file must come to under a quarter of the
  // plain one.
  EXPECT_LT(ReadFile(files[0]).size() * 4, plain.size());

  // The one-row lines are the same inside a transaction.
  DumpLayout txn;
  txn.Transaction = true;
  Write(dir.Path("txn.sql"), "d", txn, true);
  std::string inTxn = ReadFile(dir.Path("txn.sql"));
  // Removing every transaction line must leave exactly the plain dump, so Transaction adds only
  // those lines.
  for (const std::string piece : {"START TRANSACTION;\r\n", "COMMIT;\r\n"})
    for (size_t at; (at = inTxn.find(piece)) != std::string::npos;) inTxn.erase(at, piece.size());
  EXPECT_EQ(inTxn, plain);
}

TEST(DumpLayout, PartNamesKeepTheExtension) {
  // Numbers are padded to three digits. A .sql, .gz or .sql.gz ending stays after the number,
  // while any other ending, a name without an ending, or a name that is only .sql gets the number
  // appended.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/book.sql", "/d/book.007.sql"}, {"/d/book.sql.gz", "/d/book.007.sql.gz"}, {"/d/book.gz", "/d/book.007.gz"},
      {"/d/book", "/d/book.007"},         {"/d/book.txt", "/d/book.txt.007"},       {".sql", ".sql.007"},
  };
  for (const auto& [name, part] : cases) EXPECT_EQ(MySqlScript::PartFileName(name, 7), part) << name;
  // Numbers wider than three digits are written in full.
  EXPECT_EQ(MySqlScript::PartFileName("a.sql", 1234), "a.1234.sql");
}
