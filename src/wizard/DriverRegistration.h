#pragma once

#include <filesystem>
#include <string>

namespace tabulift::wizard {

// The section of the driver manager's configuration that the server
// connection names as its driver.
inline constexpr const char* kMySqlDriverName = "MySQL ODBC 3.51 Driver";

// The driver manager's list of installed drivers: odbcinst.ini in the folder
// that ODBCSYSINI names, else in /etc.
std::filesystem::path OdbcInstIniPath();

// The driver library a registration without one is given: libmyodbc3.so in
// this system's ODBC driver folder.
std::string DefaultDriverLibrary();

// Makes sure the "MySQL ODBC 3.51 Driver" registration names its library:
// when that section exists and its Driver entry is missing or empty, the
// entry is set to `driverLibrary`. Creates no file and no section, leaves
// every other line as it was, and is silent on every failure; a file that
// cannot be replaced whole is left untouched.
void CheckDriverRegistration(const std::filesystem::path& iniFile, const std::string& driverLibrary);

}  // namespace tabulift::wizard
