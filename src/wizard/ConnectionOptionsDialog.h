#pragma once

#include <string>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include "mysql/server/MySqlConnection.h"

namespace tabulift::wizard {

// How the server page connects beyond host and port: a local socket and TLS.
struct ConnectionChoice {
  std::string socket;  // empty: TCP to the host and port
  TlsSettings tls;

  friend bool operator==(const ConnectionChoice&, const ConnectionChoice&) = default;
};

// The small "Connection options" dialog of the server page. OK is refused
// while a client certificate lacks its key or the other way round.
class ConnectionOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ConnectionOptionsDialog(const ConnectionChoice& start, QWidget* parent = nullptr);

  ConnectionChoice Choice() const;
  // Why OK is refused; empty when it is not.
  QString Problem() const;

  QLineEdit* txtSocket = nullptr;
  QComboBox* cmbTlsMode = nullptr;  // the modes in order, PREFERRED the default
  QLineEdit* txtSslCa = nullptr;
  QLineEdit* txtSslCert = nullptr;
  QLineEdit* txtSslKey = nullptr;
  QLabel* lblProblem = nullptr;
  QDialogButtonBox* buttons = nullptr;

 private:
  void Check();
};

}  // namespace tabulift::wizard
