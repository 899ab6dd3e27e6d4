#include "wizard/ServerPage.h"

#include "wizard/Fonts.h"

namespace tabulift::wizard {

namespace {

QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  PlaceTwips(label, x, y, w, h);
  return label;
}

QLineEdit* TextBox(const QString& name, const QString& text, QWidget* parent, int x, int y, int w, int h) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  PlaceTwips(box, x, y, w, h);
  return box;
}

}  // namespace

ServerPage::ServerPage(QWidget* parent) : WizardPage(3, QStringLiteral("MySql"), parent) {
  fraConnectToDest = new QFrame(this);
  fraConnectToDest->setObjectName(QStringLiteral("fraStep6"));
  fraConnectToDest->setAccessibleName(QStringLiteral("ConnectToDest"));
  SetBackground(fraConnectToDest, Qt::white);
  fraConnectToDest->setGeometry(0, 0, kWidth, kHeight);
  fraConnectToDest->setFont(MakeFont(Face::Arial, 9));
  QWidget* f = fraConnectToDest;

  lblDest = Caption(QStringLiteral("Enter MySQL Server Details "), f, 150, 30, 3030, 345);
  lblDest->setFont(MakeFont(Face::Arial, 9.75, true));
  Caption(QStringLiteral("Host"), f, 1695, 420, 690, 300);
  txtDestHost = TextBox(QStringLiteral("txtDestHost"), QStringLiteral("localhost"), f, 2850, 420, 1750, 330);
  Caption(QStringLiteral("User name"), f, 1695, 795, 1215, 375);
  txtDestUserName = TextBox(QStringLiteral("txtDestUserName"), QStringLiteral("root"), f, 2865, 795, 1750, 330);
  Caption(QStringLiteral("Password"), f, 1695, 1215, 1215, 375);
  txtDestPassword = TextBox(QStringLiteral("txtDestPassword"), QString(), f, 2865, 1200, 1750, 330);
  Caption(QStringLiteral("Port no."), f, 1695, 1665, 1215, 375);
  txtDestPortNumber = TextBox(QStringLiteral("txtDestPortNumber"), QStringLiteral("3306"), f, 2850, 1590, 1750, 330);
  txtDestPortNumber->setMaxLength(5);

  fraAddTo = new QGroupBox(QStringLiteral("Add to"), f);
  PlaceTwips(fraAddTo, 360, 2295, 6105, 1860);
  optExistingDb = new QRadioButton(QStringLiteral("Existing database"), fraAddTo);
  optExistingDb->setObjectName(QStringLiteral("optExistingDb"));
  PlaceTwips(optExistingDb, 1035, 255, 2085, 375);
  optExistingDb->setChecked(true);
  optNewDb = new QRadioButton(QStringLiteral("New database"), fraAddTo);
  optNewDb->setObjectName(QStringLiteral("optNewDb"));
  PlaceTwips(optNewDb, 3435, 270, 1755, 375);
  Caption(QStringLiteral("Target database "), fraAddTo, 495, 750, 1485, 375);
  cmbDestExistingDatabase = new QComboBox(fraAddTo);
  cmbDestExistingDatabase->setObjectName(QStringLiteral("cmbDestExistingDatabase"));
  PlaceTwips(cmbDestExistingDatabase, 2025, 780, 3615, 315);
  cmbDestExistingDatabase->setEnabled(false);
  txtDestNewDbName = TextBox(QStringLiteral("txtDestNewDbName"), QString(), fraAddTo, 2025, 780, 3615, 330);
  txtDestNewDbName->hide();
  cmdDestConnect = new QPushButton(QStringLiteral("Connect"), fraAddTo);
  cmdDestConnect->setObjectName(QStringLiteral("cmdDestConnect"));
  // Wide enough for its other caption, "Create new database", which 1485
  // twips would clip; it grows to the left so Disconnect keeps its place.
  PlaceTwips(cmdDestConnect, 1035, 1365, 1950, 360);
  cmdDestDisconnect = new QPushButton(QStringLiteral("Disconnect"), fraAddTo);
  cmdDestDisconnect->setObjectName(QStringLiteral("cmdDestDisconnect"));
  PlaceTwips(cmdDestDisconnect, 3135, 1365, 1485, 360);
  cmdDestDisconnect->setEnabled(false);

  connect(optExistingDb, &QRadioButton::clicked, this, [this] { optExistingDb_Click(); });
  connect(optNewDb, &QRadioButton::clicked, this, [this] { optNewDb_Click(); });
}

void ServerPage::optExistingDb_Click() {
  cmbDestExistingDatabase->show();
  cmbDestExistingDatabase->setEnabled(false);
  cmbDestExistingDatabase->clear();
  txtDestNewDbName->hide();
  cmdDestConnect->setText(QStringLiteral("Connect"));
}

void ServerPage::optNewDb_Click() {
  cmbDestExistingDatabase->hide();
  txtDestNewDbName->clear();
  txtDestNewDbName->show();
  cmdDestConnect->setText(QStringLiteral("Create new database"));
}

}  // namespace tabulift::wizard
