#pragma once

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "wizard/WizardPage.h"

namespace tabulift::wizard {

// Page 3, "MySql": the server's address and credentials and the target
// database, on the inner frame `fraStep(6)` ("ConnectToDest"). The navigation
// takes a disabled Connect button to mean that the page is complete.
class ServerPage : public WizardPage {
  Q_OBJECT
 public:
  explicit ServerPage(QWidget* parent = nullptr);

  QFrame* fraConnectToDest = nullptr;  // fraStep(6): travels with this page
  QLabel* lblDest = nullptr;
  QLineEdit* txtDestHost = nullptr;
  QLineEdit* txtDestUserName = nullptr;
  QLineEdit* txtDestPassword = nullptr;
  QLineEdit* txtDestPortNumber = nullptr;
  QGroupBox* fraAddTo = nullptr;
  QRadioButton* optExistingDb = nullptr;
  QRadioButton* optNewDb = nullptr;
  QComboBox* cmbDestExistingDatabase = nullptr;
  QLineEdit* txtDestNewDbName = nullptr;
  QPushButton* cmdDestConnect = nullptr;
  QPushButton* cmdDestDisconnect = nullptr;

 private:
  void optExistingDb_Click();
  void optNewDb_Click();
};

}  // namespace tabulift::wizard
