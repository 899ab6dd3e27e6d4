/*
 * Checks that gzip and zip inputs read through the CSV source exactly as the plain fixtures they
 * hold. ReadAll runs one file through CSV and gathers its table names, header names, rows and
 * messages, and each test compares that with ReadAll of a plain file. Inflated drains a
 * GzipByteSource in seven-byte reads. Damaged archives must leave one message carrying
 * csv_error::BadArchive and no table.
 */
#include <gtest/gtest.h>

#include "CsvTestSupport.h"
#include "common/ErrorKinds.h"
#include "sources/csv/CSV.h"
#include "sources/csv/FileByteSource.h"
#include "sources/csv/GzipByteSource.h"

using namespace tabulift;
using namespace tabulift::testing;

namespace {

const std::string kFixtures = std::string(TABULIFT_FIXTURES) + "/";

// Holds one entry in names and rows for each record set, in the order GetSourceRecordSets returns
// them; tableNames comes separately from GetTableNames.
struct Read {
  std::vector<std::string> tableNames;
  std::vector<std::vector<std::string>> names;
  std::vector<Rows> rows;
  std::vector<std::string> messages;
};

// Every table of a file as the text source reads it, with the header row.
Read ReadAll(const std::string& file, const std::string& delimiter = ",") {
  RecordingMessenger messenger;
  CSV csv(messenger);
  csv.SetFileName(kFixtures + file);
  csv.SetDelimiter(delimiter);
  csv.SetUseFirstLineForColumnNames(true);
  Read read;
  read.tableNames = csv.GetTableNames();
  for (const RecordSetPtr& rs : csv.GetSourceRecordSets()) {
    // A null record set still adds empty vectors, so index i of names and rows stays the i-th
    // table even when that table was refused.
    read.names.push_back(rs ? Names(*rs) : std::vector<std::string>{});
    read.rows.push_back(rs ? ReadRows(*rs) : Rows{});
  }
  for (const auto& m : messenger.messages) read.messages.push_back(m.text);
  return read;
}

std::string Inflated(const std::string& file) {
  GzipByteSource gz(std::make_unique<FileByteSource>(kFixtures + file), file);
  std::string all;
  char buffer[7];  // small reads cross every boundary inside the stream
  // Read returns 0 at the end of the inflated text, which ends the loop.
  for (size_t got; (got = gz.Read(buffer, sizeof buffer)) > 0;) all.append(buffer, got);
  return all;
}

}  // namespace

TEST(CompressedInput, GzipFilesReadAsThePlainFileTheyHold) {
  const Read plain = ReadAll("csv/python_minimal.csv");
  ASSERT_EQ(plain.rows.size(), 1u);
  ASSERT_EQ(plain.rows[0].size(), 4u);
  struct Case {
    std::string file, plain, tableName;
  };
  // The table name drops only the .gz ending. The two members of the concatenated file together
  // make the whole plain file rather than two tables.
  const Case cases[] = {
      {"compressed/python_minimal.csv.gz", "csv/python_minimal.csv", "python_minimal.csv"},  // the gzip command
      {"compressed/two_members.csv.gz", "csv/python_minimal.csv", "two_members.csv"},        // cat a.gz b.gz
      {"compressed/python_utf16.csv", "csv/python_utf16.csv", "python_utf16.csv"},           // named as plain text
  };
  for (const Case& c : cases) {
    const Read want = ReadAll(c.plain);
    const Read got = ReadAll(c.file);
    EXPECT_TRUE(got.messages.empty()) << c.file << ": " << (got.messages.empty() ? "" : got.messages[0]);
    EXPECT_EQ(got.tableNames, std::vector<std::string>{c.tableName}) << c.file;
    EXPECT_EQ(got.names, want.names) << c.file;
    EXPECT_EQ(got.rows, want.rows) << c.file;
  }
}

TEST(CompressedInput, GzipStreamRewindsAndReadsAgain) {
  const std::string first = Inflated("compressed/two_members.csv.gz");
  // The fixture is read with one 4096-byte read, and resize trims want to the bytes actually
  // returned.
  std::unique_ptr<ByteSource> plain = OpenTextFile(kFixtures + "csv/python_minimal.csv");
  std::string want(4096, '\0');
  want.resize(plain->Read(want.data(), want.size()));
  EXPECT_EQ(first, want);

  GzipByteSource gz(std::make_unique<FileByteSource>(kFixtures + "compressed/python_minimal.csv.gz"), "x");
  std::string a(100, '\0');
  a.resize(gz.Read(a.data(), a.size()));
  // Rewinding after a 100-byte partial read must start again at the first byte, so b is the whole
  // text and a is its first 100 bytes.
  gz.Rewind();
  std::string b(4096, '\0');
  b.resize(gz.Read(b.data(), b.size()));
  EXPECT_EQ(b, want);
  EXPECT_EQ(a, want.substr(0, 100));
  // Size gives no value for a gzip stream.
  EXPECT_FALSE(gz.Size());
  EXPECT_EQ(gz.Slice(0, 10), nullptr);  // a stream cannot be cut: read through once per pass
}

TEST(CompressedInput, DamagedGzipIsRefusedAndNoTableComesOfIt) {
  struct Case {
    std::string file, why;
  };
  const Case cases[] = {
      {"compressed/truncated.csv.gz", "cut short"},
      {"compressed/no_trailer.csv.gz", "cut short"},
      {"compressed/bad_checksum.csv.gz", "incorrect data check"},
  };
  for (const Case& c : cases) {
    const Read got = ReadAll(c.file);
    // A damaged file still yields one record set slot, empty in rows and names, and exactly one
    // message that names the code, the reason and the file.
    ASSERT_EQ(got.rows.size(), 1u) << c.file;
    EXPECT_TRUE(got.rows[0].empty()) << c.file << ": a table came of a damaged file";
    EXPECT_TRUE(got.names[0].empty()) << c.file;
    ASSERT_EQ(got.messages.size(), 1u) << c.file;
    EXPECT_NE(got.messages[0].find(std::to_string(csv_error::BadArchive) + " - The compressed file is damaged"),
              std::string::npos)
        << got.messages[0];
    EXPECT_NE(got.messages[0].find(c.why), std::string::npos) << got.messages[0];
    EXPECT_NE(got.messages[0].find(c.file), std::string::npos) << got.messages[0];
  }
}

TEST(CompressedInput, ZipArchiveIsATablePerTextFile) {
  const Read got = ReadAll("compressed/exports.zip");
  EXPECT_TRUE(got.messages.empty()) << (got.messages.empty() ? "" : got.messages[0]);
  // The folder and the Mac's metadata are not tables.
  EXPECT_EQ(got.tableNames, (std::vector<std::string>{"minimal.csv", "windows.csv"}));
  const Read minimal = ReadAll("csv/python_minimal.csv");
  const Read windows = ReadAll("csv/python_cp1252.csv");
  ASSERT_EQ(got.rows.size(), 2u);
  EXPECT_EQ(got.names[0], minimal.names[0]);
  EXPECT_EQ(got.rows[0], minimal.rows[0]);  // deflated
  EXPECT_EQ(got.names[1], windows.names[0]);
  EXPECT_EQ(got.rows[1], windows.rows[0]);  // stored, in a code page

  // Only the tables asked for are read.
  RecordingMessenger messenger;
  CSV csv(messenger);
  csv.SetFileName(kFixtures + "compressed/exports.zip");
  csv.SetDelimiter(",");
  csv.SetUseFirstLineForColumnNames(true);
  // GetChosenRecordSets takes table names and returns a record set for each name asked for; here
  // that is only windows.csv.
  const RecordSetArray chosen = csv.GetChosenRecordSets({"windows.csv"});
  ASSERT_EQ(chosen.size(), 1u);
  ASSERT_TRUE(chosen[0]);
  EXPECT_EQ(ReadRows(*chosen[0]), windows.rows[0]);
  // EncodingRead reports the code page of the member that was read.
  EXPECT_EQ(csv.EncodingRead(), "WINDOWS-1252");
}

// Zip files of gzipped exports: a gzip member reads as the text it holds; a
// zip inside the zip is a table refused by the member's name, never binary
// rows, and the archive's other files still read.
TEST(CompressedInput, ContainersInsideAZipAreReadOrRefusedByName) {
  const Read minimal = ReadAll("csv/python_minimal.csv");
  const Read windows = ReadAll("csv/python_cp1252.csv");
  const Read nested = ReadAll("compressed/nested.zip");
  EXPECT_TRUE(nested.messages.empty()) << (nested.messages.empty() ? "" : nested.messages[0]);
  EXPECT_EQ(nested.tableNames, (std::vector<std::string>{"minimal.csv", "windows.csv"}));
  ASSERT_EQ(nested.rows.size(), 2u);
  EXPECT_EQ(nested.names[0], minimal.names[0]);
  EXPECT_EQ(nested.rows[0], minimal.rows[0]);
  EXPECT_EQ(nested.rows[1], windows.rows[0]);

  const Read inner = ReadAll("compressed/zip_in_zip.zip");
  // Table names are member names without their folder: the message names old/exports.zip, while
  // the table list has exports.zip.
  EXPECT_EQ(inner.tableNames, (std::vector<std::string>{"windows.csv", "exports.zip"}));
  ASSERT_EQ(inner.rows.size(), 2u);
  EXPECT_EQ(inner.rows[0], windows.rows[0]);
  // The refused nested zip keeps its slot with no rows, and one message says why.
  EXPECT_TRUE(inner.rows[1].empty());
  ASSERT_EQ(inner.messages.size(), 1u);
  EXPECT_NE(inner.messages[0].find("holds another zip file, old/exports.zip, which is not read"), std::string::npos)
      << inner.messages[0];
}

TEST(CompressedInput, DamagedZipIsRefused) {
  const Read got = ReadAll("compressed/truncated.zip");
  // Every record set is empty, and each message carries the BadArchive code, however many messages
  // there are.
  for (const Rows& rows : got.rows) EXPECT_TRUE(rows.empty());
  ASSERT_FALSE(got.messages.empty());
  for (const std::string& m : got.messages)
    EXPECT_NE(m.find(std::to_string(csv_error::BadArchive)), std::string::npos) << m;
}
