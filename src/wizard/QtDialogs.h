#pragma once

#include <memory>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "wizard/Dialogs.h"

namespace tabulift::wizard {

// The dialogs the user sees: message boxes and the input box titled
// "Tabulift", the desktop's file dialog and web browser.
class QtDialogs : public Dialogs {
 public:
  // The window the dialogs are centred on and block.
  void SetParentWindow(QWidget* parent) { parent_ = parent; }

  MessageAnswer Show(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& initial,
                       const InputCheck& check) override;
  void EndProgram() override;
  void OpenUrl(const std::string& url) override;
  bool ConnectionOptions(ConnectionChoice& choice) override;
  ColumnsAnswer Columns(ColumnsRequest& request) override;

  // The message box that Show runs, not yet shown.
  static std::unique_ptr<QMessageBox> MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons,
                                                 QWidget* parent);

  // "CSV files(*.csv)|*.csv|..." as Qt's name filters ("CSV files(*.csv) (*.csv)", ...).
  static QStringList NameFilters(const std::string& filter);

 protected:
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tabulift::wizard
