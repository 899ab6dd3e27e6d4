/*
 * Builds the connection options dialog from a starting ConnectionChoice and reads one back through
 * Choice(), trimming each text box. Check() runs once at construction and again on every edit of
 * the certificate or key box. It shows Problem() and disables OK while that text is non-empty, so
 * OK can be pressed only when both or neither of the two are given.
 */
#include "wizard/ConnectionOptionsDialog.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulift::wizard {

namespace {

// Order of the TLS drop-down; each item's data is the mode cast to int, which Choice() casts back.
constexpr TlsMode kModes[] = {TlsMode::Disabled, TlsMode::Preferred, TlsMode::Required, TlsMode::VerifyCa,
                              TlsMode::VerifyIdentity};

// Boxes are made without a parent; adding them to the form layout later gives them the dialog as
// parent.
QLineEdit* Box(const QString& name, const std::string& text, const QString& placeholder) {
  auto* box = new QLineEdit(QString::fromStdString(text));
  box->setObjectName(name);
  box->setPlaceholderText(placeholder);
  box->setMinimumWidth(280);
  return box;
}

}  // namespace

ConnectionOptionsDialog::ConnectionOptionsDialog(const ConnectionChoice& start, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Connection options"));
  txtSocket = Box(QStringLiteral("txtSocket"), start.socket, QStringLiteral("none: host and port (TCP)"));
  cmbTlsMode = new QComboBox;
  cmbTlsMode->setObjectName(QStringLiteral("cmbTlsMode"));
  for (TlsMode m : kModes) {
    cmbTlsMode->addItem(QString::fromLatin1(TlsModeName(m)), static_cast<int>(m));
    // Selects the start mode; if it is not among kModes, the first item added stays current.
    if (m == start.tls.Mode) cmbTlsMode->setCurrentIndex(cmbTlsMode->count() - 1);
  }
  cmbTlsMode->setToolTip(
      QStringLiteral("PREFERRED: encrypted when the server offers it. REQUIRED: encrypted or no connection. "
                     "VERIFY_CA: and the server's certificate signed by the CA file (else a system CA). "
                     "VERIFY_IDENTITY: and issued for the host."));
  txtSslCa = Box(QStringLiteral("txtSslCa"), start.tls.Ca, QStringLiteral("none: the system's, when verifying"));
  txtSslCert = Box(QStringLiteral("txtSslCert"), start.tls.Cert, QStringLiteral("none"));
  txtSslKey = Box(QStringLiteral("txtSslKey"), start.tls.Key, QStringLiteral("none"));
  lblProblem = new QLabel;
  lblProblem->setObjectName(QStringLiteral("lblProblem"));
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Socket file"), txtSocket);
  form->addRow(QStringLiteral("TLS mode"), cmbTlsMode);
  form->addRow(QStringLiteral("CA file"), txtSslCa);
  form->addRow(QStringLiteral("Client certificate"), txtSslCert);
  form->addRow(QStringLiteral("Client key"), txtSslKey);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lblProblem);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Only these two boxes affect Problem(), so only they re-run Check().
  for (QLineEdit* box : {txtSslCert, txtSslKey}) connect(box, &QLineEdit::textChanged, this, [this] { Check(); });
  Check();
}

ConnectionChoice ConnectionOptionsDialog::Choice() const {
  ConnectionChoice c;
  // Surrounding blanks are dropped, so a box holding only spaces yields an empty string.
  c.socket = txtSocket->text().trimmed().toStdString();
  c.tls.Mode = static_cast<TlsMode>(cmbTlsMode->currentData().toInt());
  c.tls.Ca = txtSslCa->text().trimmed().toStdString();
  c.tls.Cert = txtSslCert->text().trimmed().toStdString();
  c.tls.Key = txtSslKey->text().trimmed().toStdString();
  return c;
}

QString ConnectionOptionsDialog::Problem() const {
  // Refused when exactly one of the two is filled; both empty or both filled passes.
  if (txtSslCert->text().trimmed().isEmpty() != txtSslKey->text().trimmed().isEmpty())
    return QStringLiteral("A client certificate and its key go together.");
  return {};
}

void ConnectionOptionsDialog::Check() {
  const QString problem = Problem();
  lblProblem->setText(problem);
  lblProblem->setVisible(!problem.isEmpty());
  buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

}  // namespace tabulift::wizard
