/*
 * Builds the help window's caption and text for wizard pages 0 to 5. Join turns a list of
 * paragraphs into one text, ending each paragraph with an empty line. Page 2 adds the Overwrite
 * and Merge paragraphs only when the destination is MySQL, and any other page number gets empty
 * content.
 */
#include "wizard/HelpText.h"

#include <initializer_list>

namespace tabulift::wizard {

namespace {

const char* const kOverwrite =
    "Select 'Overwrite' option to replace the entire contents of the destination database with source sheets. "
    "Note that tables with the same name will be replaced. ";

const char* const kMerge =
    "Select 'Merge' option to merge source data into the destination database. tables will be added to the "
    "destination database unless a table in the destination has the same name then the folowing algorithm will "
    "be used; if the table has primary key or an unique index, the program inserts into MySQL database only "
    "those records whose key/index value does not exist in the destination table. Otherwise, appends the whole "
    "table contents to the corresponding MySQL table (you should make sure that both tables have the same "
    "structure otherwise no records will be added.";

const char* const kFinished = "When you're finished, click 'Next' to continue.";

// For example, {"A", "B"} gives "A\r\n\r\nB\r\n\r\n", so the text always ends with an empty line.
std::string Join(std::initializer_list<const char*> paragraphs) {
  std::string text;
  for (const char* p : paragraphs) {
    text += p;
    text += "\r\n\r\n";
  }
  return text;
}

}  // namespace

HelpContent BuildHelpContent(int page, bool destinationIsMySql) {
  switch (page) {
    // Pages 0 and 5 append another "\r\n\r\n" after Join, so they end with two empty lines.
    case 0:
      return {" Main window Help",
              Join({"Use Tabulift to convert from Excel or CSV files into MySQL server or .sql local dump file which "
                    "is usefull in case your provider is not allowing remote access to MySQL.",
                    "Press Next to continue."}) +
                  "\r\n\r\n"};
    case 1:
      return {"Select Direction",
              Join({"This window is where you specify the source either Excel file or CSV file, and the destintion "
                    "either SQL local dump file or MySQL server",
                    "Locate the required file by browsing your local machine",
                    "Tick 'Extract column names from the first row' if you want the first row' in the Excel file or "
                    "CSV file to be transfered as columns names not data this applys for both Excel file or CSV files",
                    "You can specify the separator type in case of CSV files", kFinished})};
    case 2: {
      std::string text = Join({"This window shows a list of the sheets available in your source file.",
                               "Check or uncheck to select or deselect sheets.",
                               "You can rename any table by double click tables name in 'Table in MySQL' list.",
                               "At least one table must be checked before you can press 'Next' to continue."});
      // The two paragraphs go before the closing "click Next" paragraph.
      if (destinationIsMySql) text += Join({kOverwrite, kMerge});
      return {"Select Sheets", text + Join({kFinished})};
    }
    case 3:
      return {"Select Destination Database",
              Join({"This window is where you specify the destination database.",
                    "Enter your server information then click either connect or create new database depending which "
                    "conversion option you choosed to create a new database or to add tables to already exist "
                    "database.",
                    kFinished})};
    // Unlike pages 1 to 3, this page has no closing "click Next" paragraph.
    case 4:
      return {"Select SQL local dump file options!",
              Join({"Browse for the required location to save the SQL dump file.",
                    "Tick 'Include create database' statement if you want it to be included in the SQL file and make "
                    "sure to enter database name in this case.",
                    "Tick 'Include create table' statement if you want it to be included in the SQL file."})};
    case 5:
      return {"Finished!", Join({"When you are ready click Start Conversion button."}) + "\r\n\r\n"};
    // Any page outside 0 to 5 gets an empty caption and empty text.
    default:
      return {};
  }
}

}  // namespace tabulift::wizard
