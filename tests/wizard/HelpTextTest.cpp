/*
 * Checks that BuildHelpContent returns, for each wizard page and destination, exactly the expected
 * caption and help text. Each expected text is built from paragraphs joined by a blank-line break.
 * Page 2 is tested with both destinations: the MySQL case adds the Overwrite and Merge paragraphs
 * between the sheet instructions and the closing line. The loop after the table checks that the
 * other pages give the same text for either destination.
 */
#include "wizard/HelpText.h"

#include <gtest/gtest.h>

using namespace tabulift::wizard;

namespace {

// This joins paragraphs and ends most texts. Pages 0 and 5 instead end in four CRLF pairs, written
// out literally.
const std::string kP = "\r\n\r\n";  // after each paragraph
const std::string kFinished = "When you're finished, click 'Next' to continue.";
// EXPECT_EQ compares whole strings, so every character matters, including the blank before the
// closing quote.
const std::string kOverwrite =
    "Select 'Overwrite' option to replace the entire contents of the destination database with source sheets. Note "
    "that tables with the same name will be replaced. ";
const std::string kMerge =
    "Select 'Merge' option to merge source data into the destination database. tables will be added to the "
    "destination database unless a table in the destination has the same name then the folowing algorithm will be "
    "used; if the table has primary key or an unique index, the program inserts into MySQL database only those "
    "records whose key/index value does not exist in the destination table. Otherwise, appends the whole table "
    "contents to the corresponding MySQL table (you should make sure that both tables have the same structure "
    "otherwise no records will be added.";
// Both page-2 cases open with these four paragraphs. For page 2 with mySql false, kFinished
// follows directly; with mySql true, kOverwrite and kMerge come first.
const std::string kSheetsStart = "This window shows a list of the sheets available in your source file." + kP +
                                 "Check or uncheck to select or deselect sheets." + kP +
                                 "You can rename any table by double click tables name in 'Table in MySQL' list." + kP +
                                 "At least one table must be checked before you can press 'Next' to continue." + kP;

}  // namespace

TEST(HelpText, EveryPageHasItsCaptionAndParagraphs) {
  struct Case {
    int page;
    // Selects the destination passed to BuildHelpContent: true for the MySQL server, false for the
    // dump file.
    bool mySql;
    std::string caption, text;
  };
  const Case cases[] = {
      {0, true, " Main window Help",
       "Use Tabulift to convert from Excel or CSV files into MySQL server or .sql local dump file which is usefull in "
       "case your provider is not allowing remote access to MySQL." +
           kP + "Press Next to continue.\r\n\r\n\r\n\r\n"},
      {1, true, "Select Direction",
       "This window is where you specify the source either Excel file or CSV file, and the destintion either SQL "
       "local dump file or MySQL server" +
           kP + "Locate the required file by browsing your local machine" + kP +
           "Tick 'Extract column names from the first row' if you want the first row' in the Excel file or CSV file "
           "to be transfered as columns names not data this applys for both Excel file or CSV files" +
           kP + "You can specify the separator type in case of CSV files" + kP + kFinished + kP},
      {2, true, "Select Sheets", kSheetsStart + kOverwrite + kP + kMerge + kP + kFinished + kP},
      {2, false, "Select Sheets", kSheetsStart + kFinished + kP},
      {3, true, "Select Destination Database",
       "This window is where you specify the destination database." + kP +
           "Enter your server information then click either connect or create new database depending which "
           "conversion option you choosed to create a new database or to add tables to already exist database." +
           kP + kFinished + kP},
      {4, false, "Select SQL local dump file options!",
       "Browse for the required location to save the SQL dump file." + kP +
           "Tick 'Include create database' statement if you want it to be included in the SQL file and make sure to "
           "enter database name in this case." +
           kP + "Tick 'Include create table' statement if you want it to be included in the SQL file." + kP},
      {5, true, "Finished!", "When you are ready click Start Conversion button.\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Several cases share a page number, so the trace names both the page and the destination, for
    // example "page 2 dump".
    SCOPED_TRACE("page " + std::to_string(c.page) + (c.mySql ? " MySQL" : " dump"));
    const HelpContent help = BuildHelpContent(c.page, c.mySql);
    EXPECT_EQ(help.caption, c.caption);
    EXPECT_EQ(help.text, c.text);
  }
  // Only page 2 depends on the destination.
  for (int page : {0, 1, 3, 4, 5}) EXPECT_EQ(BuildHelpContent(page, true).text, BuildHelpContent(page, false).text);
}
