/*
 * Reads a MySQL-style option file into OptionFileSettings. Reader walks it line by line, follows
 * !include and !includedir recursively, and takes keys only inside the [client], [client-server]
 * and [tabulift] groups. A later line overwrites an earlier value. The three TLS switches are only
 * collected while reading; ReadOptionFile resolves them into one SslMode after every file has been
 * read.
 */
#include "mysql/server/OptionFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/Error.h"
#include "common/ErrorKinds.h"

namespace tabulift {

namespace {

constexpr const char* kSource = "Option file";
// Nesting deeper than this is a loop of !include lines.
constexpr int kMaxDepth = 10;

std::string Trim(const std::string& s) {
  // Carriage returns are trimmed as well, so files with CRLF line ends read the same.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A value as the server's option reader takes it: quotes removed, escapes
// turned into their characters, a comment after blank + '#' dropped.
std::string Value(const std::string& raw) {
  std::string v = Trim(raw);
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"')) {
    const char quote = v.front();
    const auto end = v.find(quote, 1);
    // A quoted value ends at its first matching quote. Escapes are not processed inside it, and
    // anything after the closing quote is dropped.
    if (end != std::string::npos) return v.substr(1, end - 1);
  }
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    // '#' starts a comment only at the start or after a blank. For example, abc\sdef # note gives
    // "abc def", but a#b stays a#b.
    if (c == '#' && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t')) break;
    if (c == '\\' && i + 1 < v.size()) {
      const char e = v[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 's' ? ' ' : e;
      continue;
    }
    out += c;
  }
  return Trim(out);
}

bool Truthy(const std::string& v) {
  std::string l = v;
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  // Anything other than these four words counts as true, including an empty value, so "ssl=" turns
  // TLS on.
  return !(l == "0" || l == "off" || l == "false" || l == "no");
}

// The keys whose value is taken as it is, and where each goes.
std::optional<std::string> OptionFileSettings::*TextKey(const std::string& key) {
  using S = OptionFileSettings;
  static const std::pair<const char*, std::optional<std::string> S::*> kKeys[] = {
      {"host", &S::Host},    {"user", &S::User},        {"password", &S::Password}, {"socket", &S::Socket},
      {"ssl-ca", &S::SslCa}, {"ssl-cert", &S::SslCert}, {"ssl-key", &S::SslKey}};
  for (const auto& [name, member] : kKeys)
    if (key == name) return member;
  // A null pointer-to-member means the key is not a text key.
  return nullptr;
}

struct Reader {
  OptionFileSettings settings;
  std::optional<bool> verifyServerCert;
  std::optional<bool> ssl;
  std::optional<TlsMode> mode;

  void Set(std::string key, const std::optional<std::string>& value, const std::string& path) {
    // Underscores and dashes are interchangeable in keys. A loose- prefix is stripped before
    // skip-, so loose-skip-ssl is understood.
    std::replace(key.begin(), key.end(), '_', '-');
    if (key.rfind("loose-", 0) == 0) key = key.substr(6);
    bool skip = false;
    if (key.rfind("skip-", 0) == 0) {
      key = key.substr(5);
      skip = true;
    }
    const std::string v = value.value_or("");
    if (key == "ssl") {
      // A bare ssl without a value means on. skip-ssl means off whatever value follows.
      ssl = !skip && (!value || Truthy(v));
    } else if (key == "ssl-verify-server-cert") {
      verifyServerCert = !skip && (!value || Truthy(v));
    } else if (skip) {
      // skip- only has meaning for the two TLS switches; for any other key the line is ignored.
      return;
    } else if (auto text = TextKey(key)) {
      settings.*text = v;
    } else if (key == "ssl-mode") {
      mode = ParseTlsMode(v);
      if (!mode)
        throw Error(error_kind::InvalidArgument, kSource,
                    path + ": ssl-mode must be DISABLED, PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY");
    } else if (key == "port") {
      int port = 0;
      // At most five digits are accepted before the range check, so the running number cannot
      // overflow int. Unknown keys fall through all branches and are ignored.
      bool ok = !v.empty() && v.size() <= 5;
      for (char c : v) ok = ok && c >= '0' && c <= '9' && (port = port * 10 + (c - '0'), true);
      if (!ok || port < 1 || port > 65535)
        throw Error(error_kind::InvalidArgument, kSource, path + ": port must be a number from 1 to 65535");
      settings.Port = port;
    }
  }

  void Read(const std::filesystem::path& path, int depth) {
    if (depth > kMaxDepth)
      throw Error(error_kind::InvalidArgument, kSource, path.string() + ": !include nests too deep (a loop?)");
    std::ifstream in(path);
    if (!in) {
      // ReadOptionFile clears errno first; ENOENT stands in only when the failed open left errno
      // unset.
      const int err = errno ? errno : ENOENT;
      throw Error(err, kSource, "Cannot read the option file " + path.string() + ": " + std::strerror(err));
    }
    bool inGroup = false;
    std::string line;
    while (std::getline(in, line)) {
      const std::string t = Trim(line);
      if (t.empty() || t[0] == '#' || t[0] == ';') continue;
      if (t[0] == '!') {
        const auto blank = t.find_first_of(" \t");
        const std::string directive = t.substr(0, blank);
        // An !include without a path gets an empty path, whose open fails and throws.
        const std::filesystem::path target = blank == std::string::npos ? "" : Trim(t.substr(blank));
        if (directive == "!include") {
          Read(target, depth + 1);
        } else if (directive == "!includedir") {
          std::vector<std::filesystem::path> files;
          std::error_code ec;
          // Passing the error code means a missing or unreadable directory adds no files instead
          // of throwing.
          for (const auto& entry : std::filesystem::directory_iterator(target, ec))
            if (entry.path().extension() == ".cnf") files.push_back(entry.path());
          // Only .cnf files are read, and sorting them makes their order, and so which value wins,
          // the same on every run.
          std::sort(files.begin(), files.end());
          for (const auto& f : files) Read(f, depth + 1);
        }
        continue;
      }
      if (t[0] == '[') {
        const auto close = t.find(']');
        const std::string group = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        // inGroup is local to each Read call, so an included file starts outside every group, and
        // the including file resumes its own group afterwards.
        inGroup = group == "client" || group == "client-server" || group == "tabulift";
        continue;
      }
      if (!inGroup) continue;
      const auto eq = t.find('=');
      // A line without '=' is a flag, passed on with no value.
      if (eq == std::string::npos)
        Set(t, std::nullopt, path.string());
      else
        Set(Trim(t.substr(0, eq)), Value(t.substr(eq + 1)), path.string());
    }
  }
};

}  // namespace

OptionFileSettings ReadOptionFile(const std::string& path) {
  Reader r;
  errno = 0;
  r.Read(path, 0);
  // An explicit ssl-mode wins. Otherwise ssl-verify-server-cert means VerifyIdentity, and an ssl
  // switched off means Disabled; if none of these is set, SslMode stays as it was.
  if (r.mode)
    r.settings.SslMode = r.mode;
  else if (r.verifyServerCert.value_or(false))
    r.settings.SslMode = TlsMode::VerifyIdentity;
  else if (r.ssl && !*r.ssl)
    r.settings.SslMode = TlsMode::Disabled;
  return r.settings;
}

std::optional<std::string> UserOptionFile() {
  const char* home = std::getenv("HOME");
  // With HOME unset or empty there is nowhere to look, so no file is named.
  if (!home || !*home) return std::nullopt;
  const std::filesystem::path file = std::filesystem::path(home) / ".my.cnf";
  std::error_code ec;
  // Any filesystem error, or a path that is not a regular file, also yields nothing.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file.string();
}

}  // namespace tabulift
