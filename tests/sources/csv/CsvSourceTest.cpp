/*
 * Tests the CSV source object from its callers' side: set a file name, delimiter, header choice
 * and encoding, then call GetSourceRecordSets. Each call returns exactly one entry, either an open
 * record set or nullptr with exactly one Error message sent to the messenger. Fixture files
 * written by Python and LibreOffice check names, types and rows. Temporary files and forked child
 * processes check open failures, permissions, file locks and workbook lookalikes. EncodingRead
 * reports which encoding a successful read used.
 */
#include "sources/csv/CSV.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CsvTestSupport.h"
#include "records/AdoType.h"

using namespace tabulift;
using namespace tabulift::testing;

namespace {

// Fixture folder for these tests, taken from the TABULIFT_FIXTURES build definition.
const std::string kFixtures = std::string(TABULIFT_FIXTURES) + "/csv/";
// Every open failure message starts with this text, then the error number, " - " and the
// description, as the expected strings below show.
const std::string kUnexpected = "Unexpected error occured while trying to open the CSV file. ";

// Header names shared by every fixture that holds the kPythonRows table.
const std::vector<std::string> kNames = {"id", "name", "amount", "when", "notes", "zip", "big"};

// The table that make_fixtures_csv.py writes, as Python's writers leave it.
const Rows kPythonRows = {
    {"i:1", "t:Müller, Anna", "d:12.5", "dt:2024-03-05 14:07:09", "t:She said \"hi\"", "t:01234", "i:9007199254740993"},
    {"i:2", "t:O'Brien", "d:-3.25", "dt:2024-02-29 00:00:00", "t:line one\nline two", "t:90210", "i:-5"},
    {"i:3", "NULL", "d:0", "NULL", "NULL", "t:00501", "i:3000000000"},
    {"i:-4", "t:€uro “quotes”", "d:1234.5678", "dt:1999-12-31 23:59:00", "t:tab\there", "t:12345", "i:42"},
};
// One type per column of kNames. The zip column stays text, as its values such as 01234 show.
const std::vector<int> kPythonTypes = {ado::Integer,  ado::VarWChar, ado::Double, ado::Date,
                                       ado::VarWChar, ado::VarWChar, ado::BigInt};

// Sets the file, delimiter and header choice, then requires exactly one record set. On a failed
// open, the entry itself is nullptr.
RecordSetPtr OpenOne(CSV& csv, const std::string& file, const std::string& delimiter, bool header) {
  csv.SetFileName(file);
  csv.SetDelimiter(delimiter);
  csv.SetUseFirstLineForColumnNames(header);
  RecordSetArray sets = csv.GetSourceRecordSets();
  EXPECT_EQ(sets.size(), 1u);
  return sets.empty() ? nullptr : sets[0];
}

}  // namespace

TEST(CsvSource, ReadsFilesThatRealProgramsWrote) {
  // Python's QUOTE_ALL writes None as "", an empty string: that makes the
  // date column text and the name an empty string.
  Rows quotedAll = kPythonRows;
  // With every field quoted, the empty name, date and notes of row 3 become empty strings. The
  // date column then holds text, so its values keep the form in which each file wrote them.
  quotedAll[2] = {"i:3", "t:", "d:0", "t:", "t:", "t:00501", "i:3000000000"};
  quotedAll[0][3] = "t:2024-03-05 14:07:09";
  quotedAll[1][3] = "t:2024-02-29";
  quotedAll[3][3] = "t:1999-12-31 23:59";
  std::vector<int> quotedAllTypes = kPythonTypes;
  quotedAllTypes[3] = ado::VarWChar;
  // LibreOffice shows dates with seconds and cannot hold the 16-digit integer.
  Rows calc = kPythonRows;
  // The LibreOffice files hold 7 in this cell and write the other dates with seconds, as these
  // expected values show.
  calc[0][6] = "i:7";
  calc[1][3] = "dt:2024-02-29 00:00:00";
  calc[3][3] = "dt:1999-12-31 23:59:00";
  Rows calcQuoted = calc;
  // In the quoted LibreOffice file the empty name of row 3 is quoted, so it reads as an empty
  // string, not null.
  calcQuoted[2][1] = "t:";

  struct Case {
    std::string file, delimiter;
    const Rows& rows;
    const std::vector<int>& types;
  };
  const Case cases[] = {
      {"python_minimal.csv", ",", kPythonRows, kPythonTypes},
      {"python_all.csv", ",", quotedAll, quotedAllTypes},
      {"python_tab.txt", "\t", kPythonRows, kPythonTypes},
      {"python_semicolon.csv", ";", kPythonRows, kPythonTypes},
      {"python_utf8_bom.csv", ",", kPythonRows, kPythonTypes},
      {"python_utf16.csv", ",", kPythonRows, kPythonTypes},
      {"python_utf16be.csv", ",", kPythonRows, kPythonTypes},
      {"python_cp1252.csv", ",", kPythonRows, kPythonTypes},
      {"libreoffice_comma.csv", ",", calc, kPythonTypes},
      {"libreoffice_semicolon_quoted.csv", ";", calcQuoted, kPythonTypes},
  };
  // A fresh messenger and CSV object for each file, so a message from one file cannot be counted
  // against the next.
  for (const Case& c : cases) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    RecordSetPtr rs = OpenOne(csv, kFixtures + c.file, c.delimiter, true);
    // On failure, the first message is printed so the cause shows in the test output.
    ASSERT_TRUE(rs) << c.file << ": " << (messenger.messages.empty() ? "" : messenger.messages[0].text);
    EXPECT_TRUE(messenger.messages.empty()) << c.file;
    EXPECT_EQ(Names(*rs), kNames) << c.file;
    EXPECT_EQ(Types(*rs), c.types) << c.file;
    EXPECT_EQ(rs->RecordCount(), 4) << c.file;
    EXPECT_EQ(ReadRows(*rs), c.rows) << c.file;
  }
}

TEST(CsvSource, WithoutHeaderEveryLineIsARowAndColumnsAreNumbered) {
  RecordingMessenger messenger;
  CSV csv(messenger);
  RecordSetPtr rs = OpenOne(csv, kFixtures + "python_minimal.csv", ",", false);
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
  // Five rows: the four data rows plus the names line.
  EXPECT_EQ(rs->RecordCount(), 5);
  // The names line is data now, so every column is text.
  EXPECT_EQ(Types(*rs), std::vector<int>(7, ado::VarWChar));
  Rows rows = ReadRows(*rs);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"t:id", "t:name", "t:amount", "t:when", "t:notes", "t:zip", "t:big"}));
  EXPECT_EQ(rows[1][0], "t:1");
}

TEST(CsvSource, BlankLinesAreSkipped) {
  RecordingMessenger messenger;
  CSV csv(messenger);
  RecordSetPtr rs = OpenOne(csv, kFixtures + "python_lf_blank_lines.csv", ",", true);
  ASSERT_TRUE(rs);
  EXPECT_EQ(Names(*rs), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadRows(*rs), (Rows{{"i:1", "t:x"}, {"i:2", "t:y"}}));
}

TEST(CsvSource, TableNameIsTheFileNameWithoutItsFolder) {
  struct Case {
    std::string path, want;
  };
  // The name is the part after the last '/' or '\\', whichever comes later. For example,
  // "dir/sub\\x.txt" gives "x.txt", and a path ending in a separator gives an empty name. Dots in
  // the name are kept.
  const Case cases[] = {
      {"/data/sales.2004.csv", "sales.2004.csv"},
      {"sales.csv", "sales.csv"},
      {"C:\\data\\sales.csv", "sales.csv"},
      {"C:\\sales.csv", "sales.csv"},
      {"dir/sub\\x.txt", "x.txt"},
      {"/data/", ""},
  };
  SilentMessenger silent;
  CSV csv(silent);
  for (const Case& c : cases) {
    csv.SetFileName(c.path);
    EXPECT_EQ(csv.GetTableNames(), std::vector<std::string>{c.want}) << c.path;
  }
}

TEST(CsvSource, OpenFailuresShowOneErrorMessageAndLeaveTheElementEmpty) {
  TempFolder folder;
  // Starts with a fixed 10-byte header and then ordinary bytes. The .xlsx name makes the source
  // check the content, which gives error 1012.
  std::string binary = folder.Write("book.xlsx", std::string("PK\3\4\x14\0\0\0\x08\0", 10) + "rest");
  std::string empty = folder.Write("empty.csv", "");
  std::string blank = folder.Write("blank.csv", "\r\n\n\n");
  std::string unclosed = folder.Write("unclosed.csv", "a,b\n1,\"two\n3,4\n");
  std::string good = folder.Write("good.csv", "a,b\n1,2\n");
  // 5000 commas make 5001 fields on one line, past the 4096-field limit in error 1004.
  std::string wide = folder.Write("wide.csv", std::string(5000, ',') + "\n");
  std::string missing = folder.Path("missing.csv");
  // Path("") names the folder itself, which gives error 21.
  std::string dir = folder.Path("");

  struct Case {
    std::string file, delimiter, want;
  };
  // A delimiter must be exactly one character other than a double quote or a line break: ",,"
  // fails on length and "\"" on the quote, both with 1003.
  const Case cases[] = {
      {missing, ",", kUnexpected + "2 - The file does not exist: " + missing},
      {dir, ",", kUnexpected + "21 - The path names a folder, not a file: " + dir},
      {"/dev/null", ",",
       kUnexpected + "1008 - Not a regular file (a pipe or a device cannot be read twice): /dev/null"},
      {binary, ",",
       kUnexpected + "1012 - The file 'book.xlsx' is named as a workbook but holds a zip container, as .xlsx and "
                     ".ods workbooks are, so it is not read as delimited text: choose Excel as the kind of source."},
      {empty, ",", kUnexpected + "1006 - The file holds no data: it is empty or has only blank lines."},
      {blank, ",", kUnexpected + "1006 - The file holds no data: it is empty or has only blank lines."},
      {unclosed, ",", kUnexpected + "1002 - Line 2: a quoted field is not closed before the end of the file."},
      {wide, ",", kUnexpected + "1004 - Line 1 has more than 4096 fields; a MySQL table holds at most 4096 columns."},
      {good, ",,",
       kUnexpected + "1003 - The separator must be one character other than a double quote or a line break."},
      {good, "\"",
       kUnexpected + "1003 - The separator must be one character other than a double quote or a line break."},
  };
  // Every case must leave one null entry and one Error-icon message, not an exception or an empty
  // array.
  for (const Case& c : cases) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    csv.SetFileName(c.file);
    csv.SetDelimiter(c.delimiter);
    RecordSetArray sets = csv.GetSourceRecordSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], nullptr) << c.file;
    ASSERT_EQ(messenger.messages.size(), 1u) << c.file;
    EXPECT_EQ(messenger.messages[0].text, c.want);
    EXPECT_EQ(messenger.messages[0].icon, MessageIcon::Error);
  }
}

TEST(CsvSource, UnreadableFileIsPermissionDenied) {
  TempFolder folder;
  std::string file = folder.Write("secret.csv", "a\n1\n");
  // Mode 0 lets no one read the file except a process that ignores permissions.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  std::string text;
  // An ordinary user is refused by the mode alone. A root process would read the file anyway, so
  // the other branch drops privileges in a child.
  if (geteuid() != 0) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    EXPECT_EQ(OpenOne(csv, file, ",", true), nullptr);
    ASSERT_EQ(messenger.messages.size(), 1u);
    text = messenger.messages[0].text;
  } else {
    // Root reads whatever the mode says, so open it as an ordinary user.
    ASSERT_EQ(chmod(file.substr(0, file.rfind('/')).c_str(), 0755), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // After fork, the child opens the file and writes what happened into the pipe. The parent
    // reads that text and checks it like the ordinary-user result.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      std::string said = "could not become nobody";
      // The group is changed first, because after setuid gives up root the process may no longer
      // change its group.
      if (setgid(65534) == 0 && setuid(65534) == 0) {
        RecordingMessenger messenger;
        CSV csv(messenger);
        csv.SetFileName(file);
        RecordSetArray sets = csv.GetSourceRecordSets();
        // Sends "opened", "no message" or the first message text, so each outcome differs from the
        // expected text.
        said = sets[0] ? "opened" : messenger.messages.empty() ? "no message" : messenger.messages[0].text;
      }
      (void)!write(out[1], said.data(), said.size());
      // _exit ends the child at once, without running the exit handlers or the test framework
      // shutdown of the copied test process.
      _exit(0);
    }
    close(out[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
  }
  // Both branches must give the same permission message, so root and non-root runs check the same
  // thing.
  EXPECT_EQ(text, kUnexpected + "13 - Permission denied: you may not read the file " + file);
}

// Another process holds a write lock on the file, as LibreOffice does on the
// files it has open: the source says so, and reads the file once it is free.
TEST(CsvSource, FileLockedByAnotherProgramIsInUse) {
  TempFolder folder;
  std::string file = folder.Write("held.csv", "a,b\n1,2\n");
  // Classic process locks, and the open-file-description locks of newer programs.
  std::vector<int> commands = {F_SETLK};
#ifdef F_OFD_SETLK
  commands.push_back(F_OFD_SETLK);
#endif
  // The same check runs once for each lock style the platform defines.
  for (int command : commands) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      close(release[1]);
      // The child opens the file for writing and locks it. The zeroed flock with F_WRLCK covers
      // the whole file from offset 0.
      int fd = open(file.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // Reports 'y' only if the open and the lock both succeeded.
      char ok = (fd >= 0 && fcntl(fd, command, &lock) == 0) ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      // Holds the lock until the parent closes the release pipe, which makes this read return.
      char c;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char ok = 0;
    // Waits until the lock is held, so the open below is sure to meet it.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y') << "the child could not lock the file";

    RecordingMessenger messenger;
    CSV csv(messenger);
    // While locked, the source gives no record set and exactly one "File already in use!" error.
    EXPECT_EQ(OpenOne(csv, file, ",", true), nullptr);
    ASSERT_EQ(messenger.messages.size(), 1u);
    EXPECT_EQ(messenger.messages[0].text, "File already in use!");
    EXPECT_EQ(messenger.messages[0].icon, MessageIcon::Error);

    close(release[1]);  // the child ends, and its lock with it
    int status = 0;
    // Waits for the child to exit, so its lock is gone before the same CSV object opens the file
    // again.
    waitpid(child, &status, 0);
    close(ready[0]);
    messenger.messages.clear();
    // The same CSV object opens the file once the lock is gone, with no new message.
    RecordSetPtr rs = OpenOne(csv, file, ",", true);
    ASSERT_TRUE(rs);
    EXPECT_TRUE(messenger.messages.empty());
  }
}

TEST(CsvSource, EachCallReadsTheFileAnewWithTheCurrentSettings) {
  TempFolder folder;
  std::string file = folder.Write("t.csv", "a;b\n1;2\n");
  RecordingMessenger messenger;
  CSV csv(messenger);
  RecordSetPtr first = OpenOne(csv, file, ";", true);
  ASSERT_TRUE(first);
  EXPECT_EQ(Names(*first), (std::vector<std::string>{"a", "b"}));

  // The second call reads the new content with "," and no header. No commas appear, so each whole
  // line becomes one field of column F1.
  folder.Write("t.csv", "x;y;z\n7;8;9\n");
  RecordSetPtr second = OpenOne(csv, file, ",", false);
  ASSERT_TRUE(second);
  EXPECT_EQ(Names(*second), (std::vector<std::string>{"F1"}));
  EXPECT_EQ(ReadRows(*second), (Rows{{"t:x;y;z"}, {"t:7;8;9"}}));
  EXPECT_TRUE(messenger.messages.empty());
}

TEST(CsvSource, ReadsCodePagesExactlyAndSaysWhichOneItRead) {
  const Rows cyrillic = {{"i:1", "t:Иван", "t:Петров", "t:Москва"},
                         {"i:2", "t:Пётр", "t:Сидоров", "t:Санкт-Петербург"},
                         {"i:3", "t:Ольга", "t:Ёлкина", "t:Новосибирск"},
                         {"i:4", "t:Олександр", "t:Шевченко", "t:Київ"}};
  const Rows polish = {{"i:1", "t:Łukasz", "t:Wiśniewski", "t:Łódź"},
                       {"i:2", "t:Małgorzata", "t:Zając", "t:Kraków"},
                       {"i:3", "t:Zbigniew", "t:Świątek", "t:Gdańsk"},
                       {"i:4", "t:Źdźbło", "t:Żółw", "t:Kędzierzyn"}};
  const Rows japanese = {{"i:1", "t:山田太郎", "t:東京都新宿区西新宿二丁目"},
                         {"i:2", "t:鈴木花子", "t:大阪府大阪市北区梅田"},
                         {"i:3", "t:佐藤健", "t:北海道札幌市中央区"},
                         {"i:4", "t:C:\\データ", "t:カタカナ"}};
  const Rows chinese = {
      {"i:1", "t:张伟", "t:北京市朝阳区"}, {"i:2", "t:王芳", "t:上海市浦东新区"}, {"i:3", "t:李娜", "t:广州市天河区"}};
  const Rows mac = {
      {"i:1", "t:Müller", "t:Zürich"}, {"i:2", "t:Hélène", "t:Besançon"}, {"i:3", "t:Größe • ≠", "t:Köln"}};
  struct Case {
    std::string file, encoding, read;
    std::vector<std::string> names;
    const Rows& rows;
  };
  // The third field is what EncodingRead must report. An empty encoding or "auto" lets the source
  // detect it; other names are the caller's choice. The expected values show how a chosen name is
  // reported: cp1251 as CP1251, UTF-16 as UTF-16LE for this unmarked file, and Shift_JIS as CP932.
  const Case cases[] = {
      {"python_cp1251.csv", "", "WINDOWS-1251", {"id", "Имя", "Фамилия", "Город"}, cyrillic},
      {"python_cp1251.csv", "cp1251", "CP1251", {"id", "Имя", "Фамилия", "Город"}, cyrillic},
      {"python_utf16le_nobom.csv", "auto", "UTF-16LE", {"id", "Имя", "Фамилия", "Город"}, cyrillic},
      {"python_utf16le_nobom.csv", "UTF-16", "UTF-16LE", {"id", "Имя", "Фамилия", "Город"}, cyrillic},
      {"python_cp1250.csv", "auto", "WINDOWS-1250", {"id", "imię", "nazwisko", "miasto"}, polish},
      {"python_cp932.csv", "auto", "CP932", {"番号", "名前", "住所"}, japanese},
      {"python_cp932.csv", "Shift_JIS", "CP932", {"番号", "名前", "住所"}, japanese},
      {"python_gb18030.csv", "auto", "GB18030", {"编号", "姓名", "城市"}, chinese},
      // The detector takes Mac Roman for a Windows code page: it is read when chosen.
      {"python_mac_roman.csv", "macintosh", "MACINTOSH", {"id", "Name", "Stadt"}, mac},
      {"python_cp1252.csv", "auto", "WINDOWS-1252", kNames, kPythonRows},
      {"python_minimal.csv", "auto", "UTF-8", kNames, kPythonRows},
      {"python_utf16.csv", "auto", "UTF-16LE", kNames, kPythonRows},
  };
  for (const Case& c : cases) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    // Set before opening, so the chosen encoding applies to the read that follows.
    csv.SetEncoding(c.encoding);
    RecordSetPtr rs = OpenOne(csv, kFixtures + c.file, ",", true);
    ASSERT_TRUE(rs) << c.file << ": " << (messenger.messages.empty() ? "" : messenger.messages[0].text);
    // Reports the encoding actually used for this read, not the one requested.
    EXPECT_EQ(csv.EncodingRead(), c.read) << c.file;
    EXPECT_EQ(Names(*rs), c.names) << c.file;
    EXPECT_EQ(ReadRows(*rs), c.rows) << c.file << " as " << c.encoding;
  }
}

TEST(CsvSource, RefusesTextThatNoOneEncodingReadsRight) {
  // Every encoding error in this test ends with this advice, except the one for an unknown
  // encoding name.
  const std::string choose = ". Choose the encoding the file was written in (the Encoding list, or --encoding NAME).";
  struct Case {
    std::string file, encoding, want;
  };
  const Case cases[] = {
      // A UTF-8 export with one row appended in Windows-1252: once read whole
      // as Windows-1252, so "Zürich" became "ZÃ¼rich".
      {"python_utf8_one_cp1252_row.csv", "auto",
       "1010 - Most of the file is UTF-8 text, but not all of it: line 4, byte offset 33 holds 0xFC, which is not "
       "UTF-8" +
           choose},
      {"python_cp1252.csv", "UTF-8",
       "1010 - The file is not valid UTF-8 text: line 2, byte offset 39 holds 0xFC, which is not UTF-8" + choose},
      {"python_cp1251.csv", "Klingon", "1011 - The encoding 'Klingon' is not known; 'iconv -l' lists the names."},
  };
  // Each refusal gives no record set, one message with number 1010 or 1011, and an empty
  // EncodingRead because nothing was read.
  for (const Case& c : cases) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    csv.SetEncoding(c.encoding);
    EXPECT_EQ(OpenOne(csv, kFixtures + c.file, ",", true), nullptr) << c.file;
    ASSERT_EQ(messenger.messages.size(), 1u) << c.file;
    EXPECT_EQ(messenger.messages[0].text, kUnexpected + c.want);
    EXPECT_EQ(csv.EncodingRead(), "") << c.file;
  }
}

TEST(CsvSource, AFileNamedAsAWorkbookIsNeverReadAsText) {
  TempFolder folder;
  const std::string resave =
      ", so it is not read as delimited text: open it in a spreadsheet program and save it as "
      ".xlsx, or as .csv to read it as text.";
  struct Case {
    std::string file, want;
  };
  // Each file has a workbook name, and the check goes by its content. The message names what the
  // file holds and what to do. The upper-case .XLS name is checked too.
  const Case cases[] = {
      {kFixtures + "lookalike_html.xls",
       "'lookalike_html.xls' is named as a workbook but holds a web page (HTML)" + resave},
      {kFixtures + "lookalike_excel2003.xls",
       "'lookalike_excel2003.xls' is named as a workbook but holds an Excel 2003 XML spreadsheet" + resave},
      {kFixtures + "lookalike_text.xls",
       "'lookalike_text.xls' is named as a workbook but holds delimited text, so it is not read as delimited text: "
       "rename it to .csv to read it as delimited text."},
      {folder.Write("old.XLS", std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10)),
       "'old.XLS' is named as a workbook but holds an Excel 2.x, 3.0 or 4.0 workbook (BIFF2 to BIFF4)" + resave},
  };
  // No file with a workbook name may come back as a record set, whatever it holds.
  for (const Case& c : cases) {
    RecordingMessenger messenger;
    CSV csv(messenger);
    EXPECT_EQ(OpenOne(csv, c.file, ",", true), nullptr) << c.file;
    ASSERT_EQ(messenger.messages.size(), 1u) << c.file;
    EXPECT_EQ(messenger.messages[0].text, kUnexpected + "1012 - The file " + c.want);
  }
  // The same text under a text file's name is read.
  RecordingMessenger messenger;
  CSV csv(messenger);
  // The same kind of text as lookalike_text.xls, written under a .csv name, is read as rows.
  std::string renamed = folder.Write("export.csv", "id,name\r\n1,Müller\r\n");
  RecordSetPtr rs = OpenOne(csv, renamed, ",", true);
  ASSERT_TRUE(rs);
  EXPECT_EQ(ReadRows(*rs), (Rows{{"i:1", "t:Müller"}}));
}
